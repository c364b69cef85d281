/*
 * Exercises TulxTools writing rows into DocumentEvents of the demo database. The description comes
 * from EventMessages in the configured language, with %x filled by the acting user's name, and
 * each action number decides the event type, hash and notes columns. Workflow actions go through a
 * stored procedure after pauses, database failures return quietly, and identifiers stay unique
 * when two machines share one database.
 */
#include "common/document_event_log.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/fake_env.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

using testing::TestDatabase;

constexpr const char* kAnna = "20150101000000001";      // Anna Berg, the acting user
constexpr const char* kBen = "20150101000000002";       // Ben Koch
constexpr const char* kHandbook = "20150201000000001";  // ".txt", version 1
constexpr const char* kFolder = "20150101000000100";    // "Quality"

// The demo database with an event log on it acting for Anna from "10.0.0.7".
class DocumentEventLogTest : public ::testing::Test {
 protected:
  // Each test starts with the connection, the acting user and the session text set; the user ID
  // and the session text land in ContactID and SessionAndUser.
  DocumentEventLogTest() : log_(db_.env()) {
    log_.Setcn(&db_.cn());
    log_.SetUserID(kAnna);
    log_.SetSessionAndUser("10.0.0.7");
  }

  void SetMessage(int type, const std::string& ger, const std::string& msg) {
    // Deleting first leaves one message row per event type, so the test decides which text is
    // read.
    db_.Exec("delete from EventMessages where EventType = " + std::to_string(type));
    db_.Exec("insert into EventMessages (EventType, ger, msg) values (" + std::to_string(type) +
             ", '" + ger + "', '" + msg + "')");
  }

  // "description|type|version|hash|extension|notes|session" of one event.
  std::string Event(const std::string& event_id) {
    // The joined row begins with ContactID, so it has eight fields in all.
    return db_.Scalar(
        "select ContactID || '|' || EventDescription || '|' || EventType || '|' || Version || '|' "
        "|| Hash || '|' || Extension || '|' || EventNotes || '|' || SessionAndUser "
        "from DocumentEvents where EventID = '" +
        event_id + "'");
  }
  std::string Newest(const std::string& columns) {
    // The largest EventID is the last event written, because identifiers rise with each one
    // issued.
    return db_.Scalar("select " + columns + " from DocumentEvents order by EventID desc limit 1");
  }

  TestDatabase db_{TestDatabase::Content::kDemo};
  TulxTools log_;
};

TEST_F(DocumentEventLogTest, InsertsOneRowWithTheDocumentsVersionAndExtension) {
  SetMessage(4, "%x hat kommentiert", "%x commented");
  const std::string id = log_.AddActionToLog(4, kHandbook, "", "", "it's fine", "", 0, "");
  EXPECT_EQ(id.size(), 17u);
  // The demo database is set to German, so the ger text is used with %x replaced by Anna Berg.
  // Hash stays empty, and the version 1 and the .txt extension come from the document row.
  EXPECT_EQ(Event(id),
            std::string(kAnna) + "|Anna Berg hat kommentiert|4|1||.txt|it's fine|10.0.0.7");
}

TEST_F(DocumentEventLogTest, VersionIsOneWhenMissingAndTypeSevenReadsTheCurrentVersion) {
  // Type 4 writes ULXVersNr, 3 here, while type 7 writes ULXCurrVersNr, 2 here; a NULL ULXVersNr
  // is written as 1.
  db_.Exec("update Documents set ULXVersNr = 3, ULXCurrVersNr = 2");
  EXPECT_EQ(Event(log_.LogDocumentEvent(kHandbook, kAnna, "m", 4, "", "")),
            std::string(kAnna) + "|m|4|3||.txt||10.0.0.7");
  EXPECT_EQ(Event(log_.LogDocumentEvent(kHandbook, kAnna, "m", 7, "", "")),
            std::string(kAnna) + "|m|7|2||.txt||10.0.0.7");
  db_.Exec("update Documents set ULXVersNr = NULL");
  EXPECT_EQ(Event(log_.LogDocumentEvent(kHandbook, kAnna, "m", 4, "", "")),
            std::string(kAnna) + "|m|4|1||.txt||10.0.0.7");
}

// The German column is chosen only by an exact, case-sensitive ger. GER, other codes, an empty
// code and a missing SetGeneral row all fall back to msg.
TEST_F(DocumentEventLogTest, OnlyTheExactLanguageGerReadsTheGermanColumn) {
  SetMessage(12, "deutsch", "default");
  const struct {
    const char* language;
    const char* expected;
  } cases[] = {{"ger", "deutsch"}, {"GER", "default"}, {"eng", "default"}, {"", "default"}};
  for (const auto& c : cases) {
    db_.Exec(std::string("update SetGeneral set Language = '") + c.language + "'");
    log_.AddActionToLog(12, kHandbook, "", "", "", "", 0, "");
    EXPECT_EQ(Newest("EventDescription"), c.expected) << c.language;
  }
  db_.Exec("delete from SetGeneral");
  log_.AddActionToLog(12, kHandbook, "", "", "", "", 0, "");
  EXPECT_EQ(Newest("EventDescription"), "default") << "no language row";
}

// The 300 characters on each side of the placeholder are cut to 255 each, while the inserted name
// is kept whole.
TEST_F(DocumentEventLogTest, FillsOnlyTheFirstPlaceholderAndCutsLongParts) {
  const std::string before(300, 'a');
  const std::string after(300, 'b');
  const struct {
    std::string message;
    std::string expected;
  } cases[] = {
      {"ohne Platzhalter", "ohne Platzhalter"},
      {"%x und %x", "Anna Berg und %x"},
      {before + "%x" + after, std::string(255, 'a') + "Anna Berg" + std::string(255, 'b')},
  };
  for (const auto& c : cases) {
    SetMessage(12, c.message, "");
    log_.AddActionToLog(12, kHandbook, "", "", "", "", 0, "");
    EXPECT_EQ(Newest("EventDescription"), c.expected) << c.message;
  }
}

// What each kind of action writes, with the message "%x/%y" so that the second value shows.
TEST_F(DocumentEventLogTest, ActionsChooseTheirSecondValueTypeHashAndNotes) {
  // Actions 7, 21, 25 and 62 leave %y unfilled, while 13 and 20 fill it with val2. Action 22 fills
  // it with the folder name and stores the folder ID as the hash, and 35 fills it with the
  // document title found through val2. Actions 47 and 99 fill it with the contact name found
  // through val2; with an empty val2, 47 puts nothing and 99 leaves %y. Action 25 is stored as
  // type 19 with a MailID hash, and 62 as type 0.
  const struct {
    int action;
    const char* id;
    const char* val2;
    const char* expected;  // description|type|hash|notes
  } cases[] = {
      {7, "H7", "v", "Anna Berg/%y|7|H7|"},
      {13, "i", "v", "Anna Berg/v|13|hash|"},
      {20, "i", "v", "Anna Berg/v|20|hash|ext"},
      {21, kAnna, "", "Anna Berg/%y|21||"},
      {22, kFolder, "v", "Anna Berg/Quality|22|20150101000000100|"},
      {25, "M1", "v", "Anna Berg/%y|19|MailID: M1|"},
      {35, "i", kHandbook, "Anna Berg/Quality handbook|35||"},
      {47, "i", kBen, "Anna Berg/Ben Koch|47||"},
      {47, "i", "", "Anna Berg/|47||"},
      {62, "i", "v", "Anna Berg/v|0||"},
      {99, "i", kBen, "Anna Berg/Ben Koch|99||"},
      {99, "i", "", "Anna Berg/%y|99||"},
  };
  for (const auto& c : cases) {
    SetMessage(c.action, "%x/%y", "");
    log_.AddActionToLog(c.action, kHandbook, c.id, c.val2, "ext", "hash", 0, "");
    EXPECT_EQ(Newest("EventDescription || '|' || EventType || '|' || Hash || '|' || EventNotes"),
              c.expected)
        << "action " << c.action << " val2 '" << c.val2 << "'";
  }
}

TEST_F(DocumentEventLogTest, WorkflowActionsGoThroughTheProcedureAfterAPause) {
  const char* columns =
      "EventType || '|' || EventDescription || '|' || Hash || '|' || EventNotes || '|' || "
      "Source || '|' || NextAction || '|' || IDExtendedApprover || '|' || ContactID";

  // Action 5 with next action 0 returns the identifier of the row it wrote. That row has val2 in
  // Hash, ext in EventNotes and Web as Source.
  const std::string newest = log_.AddActionToLog(5, kHandbook, "i", "val2", "ext", "", 0, kBen);
  EXPECT_EQ(newest, Newest("EventID"));
  EXPECT_EQ(Newest(columns), std::string("5||val2|ext|Web|0||") + kAnna);

  // Moving the clock on one second gives the second row a later identifier, so Newest reads that
  // row.
  db_.env().AdvanceMs(1000);
  // With next action 2 the call returns an empty string, stores Ben as the extended approver and
  // leaves Hash empty.
  EXPECT_EQ(log_.AddActionToLog(5, kHandbook, "i", "val2", "ext", "", 2, kBen), "");
  EXPECT_EQ(Newest(columns), std::string("5|||ext|Web|2|") + kBen + "|" + kAnna);

  // Each of the two procedure calls records a 100 ms pause in the fake Env.
  EXPECT_EQ(db_.env().sleeps(), (std::vector<int>{100, 100}));
}

TEST_F(DocumentEventLogTest, DatabaseFailuresAreSwallowed) {
  db::Connection broken(db_.env());
  broken.SetConnectionString("Data Source=/no/such/folder/x.db");
  log_.Setcn(&broken);
  // Action 4 still returns its 17-character identifier when the insert fails. Action 5, the
  // contact lookup and a null connection give empty strings, and no row reaches the database.
  EXPECT_EQ(log_.AddActionToLog(4, kHandbook, "", "", "", "", 0, "").size(), 17u);
  EXPECT_EQ(log_.AddActionToLog(5, kHandbook, "", "", "", "", 0, ""), "");
  EXPECT_EQ(log_.MaskedContactRead(kAnna), "");
  log_.Setcn(nullptr);
  EXPECT_EQ(log_.AddActionToLog(5, kHandbook, "", "", "", "", 0, ""), "");
  EXPECT_EQ(db_.Scalar("select count(*) from DocumentEvents"), "0");
}

TEST_F(DocumentEventLogTest, AnIdAnotherMachineTookIsReplacedAndNoEventIsLost) {
  // Two machines on one database, with clocks that agree to the millisecond.
  testing::OtherMachineEnv env_a(db_.dir().path(), db_.dir().path());
  testing::OtherMachineEnv env_b(db_.dir().path(), db_.dir().path());
  TulxTools a(env_a);
  TulxTools b(env_b);
  for (TulxTools* tools : {&a, &b}) {
    tools->Setcn(&db_.cn());
    tools->SetUserID(kAnna);
  }
  const std::string before = db_.Scalar("select count(*) from DocumentEvents");
  std::set<std::string> ids;
  // Clocks that agree to the millisecond make both objects start from the same identifier. Six
  // distinct identifiers and twelve new rows show that a taken identifier is replaced and that no
  // insert is dropped.
  for (int round = 0; round < 3; ++round) {
    for (TulxTools* tools : {&a, &b}) {
      ids.insert(tools->LogDocumentEvent(kHandbook, kAnna, "insert", 4, "", ""));
      tools->AddActionToLog(5, kHandbook, "", "", "", "", 0, "");  // through "uspEventLog;1"
    }
  }
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_EQ(std::stoi(db_.Scalar("select count(*) from DocumentEvents")) - std::stoi(before), 12);
}

}  // namespace
}  // namespace sorrel
