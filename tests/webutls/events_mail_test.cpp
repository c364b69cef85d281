// The WebUtls object's own event recorder, comments and mail, against the demo database.
#include <gtest/gtest.h>

#include "document_fixture.h"

namespace sorrel::testing {
namespace {

// Fixture for the event, comment and mail members of the shared web_ object. Each test drives them
// through the db_ database, reads the tables back through db_ and the Count, Events and Log
// helpers, and runs against the policy, handbook and user constants.
class EventsMailTest : public DocumentMembersTest {
 protected:
  // Reads the description of the newest event of a document. The descending EventID order puts the
  // latest insert first, so after each AddActionToLog this shows what that call stored.
  std::string LastDescription(const std::string& id) {
    return db_.Scalar("select EventDescription from DocumentEvents where DocumentID = '" + id +
                      "' order by EventID desc");
  }
};

// Only the first %x of the template is filled with the user's display name, and a second %x stays
// literal. Text before the placeholder is cut to 255 characters while the name and what follows
// are kept. A template without %x is stored unchanged.
TEST_F(EventsMailTest, TheTemplateGetsTheDisplayNameInItsFirstPlaceholderOnly) {
  // It is 300 characters, more than 255, so the third case shows the cut: 300 'a' become 255 'a'
  // followed by the name and "!".
  const std::string before_255(300, 'a');
  struct Case {
    std::string ger;
    std::string stored;
  };
  const Case cases[] = {
      {"%x opened the document", "Anna Berg opened the document"},
      {"%x and %x", "Anna Berg and %x"},
      {before_255 + "%x!", std::string(255, 'a') + "Anna Berg!"},
      {"no placeholder", "no placeholder"},
  };
  for (const Case& c : cases) {
    // Each case rewrites the type 7 template in the ger column before the call, so the next
    // AddActionToLog renders from it.
    db_.Exec("update EventMessages set ger = '" + c.ger + "' where EventType = 7");
    web_.AddActionToLog(7, kPolicy, "HASH", kAnna, "10.0.0.7");
    EXPECT_EQ(LastDescription(kPolicy), c.stored) << c.ger;
  }
  // Version 1 and extension .txt are not passed in the call, so they come from the document's own
  // data. Host and ContactID are the last two arguments, and the hash is stored as given.
  EXPECT_EQ(db_.Scalar("select EventType || '|' || Hash || '|' || Version || '|' || Extension || '|' || "
                       "Host || '|' || ContactID from DocumentEvents where DocumentID = '" +
                       std::string(kPolicy) + "' order by EventID desc"),
            "7|HASH|1|.txt|10.0.0.7|" + std::string(kAnna));
}

// An event type with no handling writes no row, only a log line. Type 25 is stored as type 40 with
// the mail text, whose second placeholder stays as it is.
TEST_F(EventsMailTest, OnlyTheKnownEventsAreRecordedAndTheMailEventIsAnUpload) {
  web_.AddActionToLog(12, kPolicy, "H", kAnna, "");
  EXPECT_EQ(Count("DocumentEvents", "DocumentID = '" + std::string(kPolicy) + "'"), "0");
  EXPECT_NE(Log().find("Event not handled: 12"), std::string::npos);

  web_.AddActionToLog(25, kPolicy, "MAILID", kAnna, "");
  // Each line of Events reads type|hash|description|, here with the mail id passed as the hash.
  EXPECT_EQ(Events(kPolicy), "40|MAILID|Anna Berg hat eine Mail an %y erstellt|\n");
}

// For type 7 the version is ULXCurrVersNr (2) and for type 8 it is ULXVersNr (3). A document id
// that has no row gets 1.
TEST_F(EventsMailTest, VersionIsTheCurrentOneForViewsAndOneWhenMissing) {
  db_.Exec("update Documents set ULXVersNr = 3, ULXCurrVersNr = 2 where DocumentID = '" +
           std::string(kPolicy) + "'");
  web_.LogDocumentEvent(kPolicy, kAnna, "viewed", "", 7, "");
  web_.LogDocumentEvent(kPolicy, kAnna, "checked in", "", 8, "");
  web_.LogDocumentEvent("20159999999999999", kAnna, "no document", "", 8, "");
  // Ordering by EventID gives the three rows in call order, so "2,3,1," lines up with viewed,
  // checked in and no document.
  EXPECT_EQ(db_.Rows("select Version from DocumentEvents where EventDescription in "
                     "('viewed', 'checked in', 'no document') order by EventID", "|", ","),
            "2,3,1,");
}

// Renaming the table makes the insert fail. The failing statement reaches the log only once the
// database is in debug mode.
TEST_F(EventsMailTest, AFailingEventInsertIsReportedWithItsStatementInDebugMode) {
  db_.Exec("alter table DocumentEvents rename to DocumentEventsAway");
  const std::string statement = " - INSERT INTO DocumentEvents (EventID, DocumentID, ContactID, ";
  web_.AddActionToLog(7, kPolicy, "HASH", kAnna, "10.0.0.7");
  EXPECT_EQ(Log().find(statement), std::string::npos);  // not outside debug mode

  db_.SetDebugMode(true);
  web_.AddActionToLog(7, kPolicy, "HASH", kAnna, "10.0.0.7");
  const std::string log = Log();
  const size_t at = log.find(statement);
  ASSERT_NE(at, std::string::npos) << log;
  // The search starts at the statement, so the document and contact values found are the ones that
  // follow it.
  EXPECT_NE(log.find("'" + std::string(kPolicy) + "','" + kAnna + "',", at), std::string::npos);
}

// Quotes in the document id and description go in as values: the description reads back as it's,
// and the Documents count is the same before and after.
TEST_F(EventsMailTest, ValuesWithQuotesAreStoredAsTheyAre) {
  const std::string documents = Count("Documents");
  const std::string id = web_.LogDocumentEvent("x'); drop table Documents; --", kAnna, "it's", "", 8, "");
  // A new EventID is returned even for an id with no document, and it has 17 characters, like the
  // ids used here.
  EXPECT_EQ(id.size(), 17u);
  EXPECT_EQ(db_.Scalar("select EventDescription from DocumentEvents where EventID = '" + id + "'"), "it's");
  EXPECT_EQ(Count("Documents"), documents);
}

// GetMailTo joins the MailPlain values, each followed by ";", and skips a value already contained
// in the list so far. "A","B","A" gives "A;B;". "AB","B" gives "AB;" because "B" is a substring of
// "AB;". No rows give "".
TEST_F(EventsMailTest, MailToListsEachAddressOnceBySubstring) {
  struct Case {
    std::vector<std::string> rows;
    std::string list;
  };
  const Case cases[] = {{{"A", "B", "A"}, "A;B;"}, {{"AB", "B"}, "AB;"}, {{}, ""}};
  for (const Case& c : cases) {
    // Clearing the table first keeps each case to its own rows.
    db_.Exec("delete from DocumentMailAddys");
    for (const std::string& row : c.rows) {
      db_.Exec("insert into DocumentMailAddys (DocumentID, MailPlain) values ('" +
               std::string(kPolicy) + "', '" + row + "')");
    }
    EXPECT_EQ(web_.GetMailTo(kPolicy), c.list);
  }
}

TEST_F(EventsMailTest, ServerCreateMailMakesTheMailAndRecordsItsId) {
  // The subject is built from the document, not from the "Please read" argument, and the
  // recipients are stored as passed.
  web_.ServerCreateMail(kHandbook, "Please read", "anna.berg@example.com;", kAnna, "10.0.0.7", 12, 0,
                        0, 0, 42000.5);
  const std::string mail = db_.Scalar("select MailID from Mails where DocumentID = '" +
                                      std::string(kHandbook) + "'");
  // The mail must exist before its id is used to find the event that records it.
  ASSERT_EQ(mail.size(), 17u);
  EXPECT_EQ(db_.Scalar("select Subject || '|' || MailTo from Mails"),
            "Neuer Entwurf: Quality handbook|anna.berg@example.com;");
  // The creation is recorded as a type 40 event whose Hash column holds the new MailID.
  EXPECT_EQ(db_.Scalar("select EventType || '|' || Hash from DocumentEvents where Hash = '" + mail + "'"),
            "40|" + mail);

  // Without the template no mail is made; the event is still recorded, with no id.
  web_.ServerCreateMail(kPolicy, "", "", kAnna, "", 99, 0, 0, 0, 42000.5);
  EXPECT_EQ(Events(kPolicy), "40||Anna Berg hat eine Mail an %y erstellt|\n");
}

TEST_F(EventsMailTest, CommentsAndEventProcedureRecords) {
  // The quote is stored as a plain character; the count query doubles it only to match it in SQL.
  web_.CommentInsert(kPolicy, kAnna, "it's fine");
  EXPECT_EQ(Count("DocumentComments", "DocumentID = '" + std::string(kPolicy) + "' and Comment = 'it''s fine'"),
            "1");
  web_.LogDocEvent(kAnna, kPolicy, "", 9, "HASH", "");
  // Recording through the procedure asks the environment for exactly one sleep of 100 before the
  // row is checked.
  EXPECT_EQ(db_.env().sleeps(), std::vector<int>{100});
  EXPECT_EQ(Count("DocumentEvents", "DocumentID = '" + std::string(kPolicy) + "' and EventType = 9"), "1");

  // A connection string to a file that does not exist makes the next CommentInsert fail. It then
  // returns "" and logs under its name instead of throwing.
  web_.Put("ConStr", Variant::Text("Data Source=" + files_.path() + "missing.db"));
  EXPECT_EQ(web_.CommentInsert(kPolicy, kAnna, "lost"), "");
  EXPECT_NE(Log().find("CommentInsert: "), std::string::npos);
}

// Two objects, each with its own environment, write to one database in turn. With clocks that
// agree, both can choose the same new id. Three rounds of two objects give six events of each
// type, so every call must end in its own row.
TEST_F(EventsMailTest, AnIdAnotherMachineTookIsReplacedAndNoEventIsLost) {
  // Two machines on one database, with clocks that agree to the millisecond.
  OtherMachineEnv env_a(db_.dir().path(), db_.dir().path());
  OtherMachineEnv env_b(db_.dir().path(), db_.dir().path());
  TWebUtls a(env_a);
  TWebUtls b(env_b);
  // Both objects use the fixture's database, so ids taken by one are visible to the other.
  for (TWebUtls* web : {&a, &b}) web->Put("ConStr", Variant::Text(db_.connection_string()));
  const std::string where = "DocumentID = '" + std::string(kPolicy) + "'";
  for (int round = 0; round < 3; ++round) {
    for (TWebUtls* web : {&a, &b}) {
      EXPECT_EQ(web->LogDocumentEvent(kPolicy, kAnna, "insert", "10.0.0.7", 4, "").size(), 17u);
      web->LogDocEvent(kAnna, kPolicy, "", 9, "HASH", "");  // through "uspEventLog;1"
    }
  }
  // 3 rounds x 2 objects = 6 rows of type 4, and likewise of type 9 below.
  EXPECT_EQ(Count("DocumentEvents", where + " and EventType = 4"), "6");
  EXPECT_EQ(Count("DocumentEvents", where + " and EventType = 9"), "6");
}

}  // namespace
}  // namespace sorrel::testing
