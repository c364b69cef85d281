/*
 * Tests TServerSettings against a reference database whose connection reports each statement sent,
 * so a test can count reads and writes. Each setting has its own rule for default rows and
 * caching: some cache any value, some cache only a true flag or non-empty text, and one reads
 * every time. Setters write only where their rules call for it, and failed reads either raise
 * ConversionError or are tried again.
 */
#include "common/server_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/error.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

using testing::TestDatabase;

// A reference database with the settings reader on it and a log of every statement sent.
class ServerSettingsTest : public ::testing::Test {
 protected:
  ServerSettingsTest() {
    // The observer is installed before any setting is read, so every statement the settings object
    // sends is recorded.
    db_.cn().SetStatementObserver([this](const std::string& sql) { sent_.push_back(sql); });
    settings_.Setcn(&db_.cn());
  }

  // How often exactly this statement was sent since the last Clear.
  int Sent(const std::string& sql) const {
    // Statements are compared as exact strings.
    return static_cast<int>(std::count(sent_.begin(), sent_.end(), sql));
  }
  void ClearSent() { sent_.clear(); }

  TestDatabase db_;
  TServerSettings settings_;
  std::vector<std::string> sent_;
};

// A missing row is inserted once with its default, 1 for id 18 and 0 for id 19, and the value is
// then kept for later calls.
TEST_F(ServerSettingsTest, MissingListRowsAreCreatedWithTheirDefaults) {
  EXPECT_TRUE(settings_.QuizboxEnabled());
  EXPECT_EQ(db_.Scalar("select iVal from SetServerList where id = 18"), "1");
  EXPECT_EQ(settings_.QuizboxValidInDays(), 0);
  EXPECT_EQ(db_.Scalar("select iVal from SetServerList where id = 19"), "0");
  EXPECT_EQ(Sent("insert into SetServerList (id, ival) values (18,1)"), 1);
  EXPECT_EQ(Sent("insert into SetServerList (id, ival) values (19,0)"), 1);

  ClearSent();
  EXPECT_TRUE(settings_.QuizboxEnabled());
  EXPECT_TRUE(sent_.empty()) << "integer settings are cached";
}

// fmtPowerpoint inserts a row holding only its id and returns "0" while cVal is null. It queries
// on each of its three calls.
TEST_F(ServerSettingsTest, PowerpointFormatInsertsABareRowAndIsNeverCached) {
  EXPECT_EQ(settings_.fmtPowerpoint(), "0");
  EXPECT_EQ(Sent("insert into SetServerList (id) values (14)"), 1);
  EXPECT_EQ(db_.Scalar("select count(*) from SetServerList where id = 14 and cVal is null"), "1");
  db_.Exec("update SetServerList set cVal = 'ppt' where id = 14");
  EXPECT_EQ(settings_.fmtPowerpoint(), "ppt");
  EXPECT_EQ(settings_.fmtPowerpoint(), "ppt");
  EXPECT_EQ(Sent("select cVal from SetServerList where id = 14"), 3);
}

// A false QMInfo500 is read again on each of the three calls, while the true MarkHistory is read
// only once.
TEST_F(ServerSettingsTest, FlagCachesKeepOnlyATrueAnswer) {
  db_.Exec("insert into SetServer (id, QMInfo500, MarkHistory) values (1, 0, 1)");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(settings_.GetSetQMInfo500());
    EXPECT_TRUE(settings_.GetSetHistoryMark());
  }
  EXPECT_EQ(Sent("select IsNull(QMInfo500,1) from SetServer"), 3);
  EXPECT_EQ(Sent("select IsNull(MarkHistory,1) from SetServer"), 1);
}

// An empty cVal for id 12 gives n/a and an empty Language gives ger, and both are read once. The
// empty LinkStyle is read on every call.
TEST_F(ServerSettingsTest, TextCachesKeepOnlyNonEmptyText) {
  db_.Exec("insert into SetGeneral (id, LinkStyle, Language) values (1, '', '')");
  db_.Exec("insert into SetServerList (id, cVal) values (12, '')");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(settings_.GetFoldersLocked(), "n/a");
    EXPECT_EQ(settings_.GetLinkStyle(), "");
    EXPECT_EQ(settings_.Lng(), "ger");
  }
  EXPECT_EQ(Sent("select cVal from SetServerList where id=12"), 1);
  EXPECT_EQ(Sent("select LinkStyle from SetGeneral"), 2);
  EXPECT_EQ(Sent("select Language from SetGeneral"), 1);
}

TEST_F(ServerSettingsTest, ProjectsActiveIsBitFourOfTheFlagsReadOnce) {
  struct Case {
    int flags;
    bool active;
  };
  // Flags 5 is binary 101 and has the 4 bit set, while 3 is binary 011 and has not. The second
  // call sends nothing.
  for (const Case c : {Case{5, true}, Case{3, false}}) {
    TestDatabase db;
    db.Exec("insert into SetGeneral (id, Flags) values (1, " + std::to_string(c.flags) + ")");
    std::vector<std::string> sent;
    db.cn().SetStatementObserver([&](const std::string& sql) { sent.push_back(sql); });
    TServerSettings settings;
    settings.Setcn(&db.cn());
    EXPECT_EQ(settings.GetSetProjectsActive(), c.active) << c.flags;
    EXPECT_EQ(settings.GetSetProjectsActive(), c.active) << c.flags;
    EXPECT_EQ(sent, std::vector<std::string>{"select IsNull(Flags,0) from SetGeneral"});
  }
}

TEST_F(ServerSettingsTest, MultilingualSendsNothing) {
  EXPECT_FALSE(settings_.GetSetMultilingual());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(ServerSettingsTest, SettersWriteOnlyWhatTheirRulesAsk) {
  // The first SetPDFClient(true) writes id 16. Repeating it, setting a flag not yet read to false,
  // and SetMSWordCopyStyle all send nothing, and the getters then answer from what the setters
  // left. SetQuizboxAutoCreateTask writes on every call.
  settings_.SetPDFClient(true);
  EXPECT_EQ(sent_, std::vector<std::string>{"update SetServerList set iVal = 1 where id = 16"});
  ClearSent();
  settings_.SetPDFClient(true);
  settings_.SetDocPropsEditPublished(false);  // the unread flag already counts as False
  settings_.SetMSWordCopyStyle(7);            // kept in the object only
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(settings_.MSWordCopyStyle(), 7);
  EXPECT_TRUE(settings_.PDFClient());
  EXPECT_TRUE(sent_.empty()) << "a setter leaves its value cached";

  settings_.SetQuizboxAutoCreateTask(true);
  settings_.SetQuizboxAutoCreateTask(true);
  EXPECT_EQ(Sent("update SetServerList set iVal = 1 where id = 4"), 2) << "written always";
}

TEST_F(ServerSettingsTest, UseThreadsWarnsOfABadUserAndStillAsks) {
  std::vector<std::string> messages;
  db_.cn().SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  const std::string user = "1234567890123456";
  db_.Exec("insert into SetEnviroment (ContactID, UseThreads) values ('" + user + "', 1)");
  settings_.SetUserID(user);
  // A 16-character user draws the Invalid UserID message, yet the query still runs, and its answer
  // is kept for any later user.
  EXPECT_TRUE(settings_.GetSetUseThreads());
  EXPECT_EQ(messages, std::vector<std::string>{"Error - GetSetUseThreads: Invalid UserID"});
  EXPECT_EQ(Sent("select IsNull(UseThreads,0) from SetEnviroment where ContactID = '" + user + "'"),
            1);
  settings_.SetUserID("20150101000000001");
  EXPECT_TRUE(settings_.GetSetUseThreads()) << "read once for the object, whatever the user";
}

TEST_F(ServerSettingsTest, UseThreadsCountsTheUsersCharactersNotItsBytes) {
  std::vector<std::string> messages;
  db_.cn().SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  settings_.SetUserID("2015010100000000ä");  // 17 characters, 18 bytes of UTF-8
  // ä makes 18 bytes but only 17 characters, so no message appears, and with no SetEnviroment row
  // the answer is false.
  EXPECT_FALSE(settings_.GetSetUseThreads());
  EXPECT_TRUE(messages.empty());
}

TEST_F(ServerSettingsTest, AFailingCountIsReadAgain) {
  db_.Exec("drop table WatchFolders");
  EXPECT_FALSE(settings_.WatchedFolder());
  EXPECT_FALSE(settings_.WatchedFolder());
  // A failed count gives false and is not cached, so the second call queries again.
  EXPECT_EQ(Sent("select isNull(count(*),0) from WatchFolders where Active =1"), 2);
}

TEST_F(ServerSettingsTest, AMissingRowRaisesTheConversionErrorAndStaysUnread) {
  // With no SetGeneral row, max() yields no value, which raises ConversionError and leaves the
  // flag unread. After the insert it is queried again.
  EXPECT_THROW(settings_.GetSetApprover2(), ConversionError);
  db_.Exec("insert into SetGeneral (id, Approver2Enabled) values (1, 1)");
  EXPECT_TRUE(settings_.GetSetApprover2());
  EXPECT_EQ(Sent("select max(Approver2Enabled) from SetGeneral"), 2);
  EXPECT_FALSE(settings_.GetSetPDF()) << "an empty PDF value counts as 0";
}

TEST_F(ServerSettingsTest, QuizboxEnabledRaisesWhenItsRowCannotBeCreated) {
  db_.Exec("drop table SetServerList");
  db_.Exec("create table SetServerList (id integer, iVal integer, cVal text, check (id <> 18))");
  // The check constraint refuses the default row for id 18, so QuizboxEnabled raises
  // ConversionError.
  EXPECT_THROW(settings_.QuizboxEnabled(), ConversionError);
}

}  // namespace
}  // namespace sorrel
