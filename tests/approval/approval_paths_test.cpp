// The approve, multi-approve and reject paths on the reference database: for each path and
// each combination of approvers present or missing, the next step, the mail written (template
// and recipient), the event, and the document's new status and date.
#include <string>
#include <vector>

#include "approval/approval_fixture.h"
#include "frame/error.h"

namespace sorrel::testing {
namespace {

using Path = int32_t (TDocActions::*)(const MailRequest&);

// One path call: its setup, the user who calls it and everything it should leave behind.
struct PathCase {
  const char* name;
  Path path;
  int status;
  Approvers approvers;
  std::vector<ExtendedRow> extended;
  const char* user;
  int next;
  const char* mail;       // "template|recipient" of the mail made, "" for none
  const char* event;      // the path's event: "type|user|hash|NextAction|IDExtendedApprover"
  int new_status;
  const char* dated;      // the date column the path sets, or ""
};

// Approver 1 and the publisher stay fixed; "" for approver 2 or 3 drops that step.
Approvers With(const std::string& a2, const std::string& a3) {
  return Approvers{kApprover1, a2, a3, kPublisher};
}

// RunApprove logs event 6 "web" with the next step, dates ULXApproved and moves to 400. It stays
// at 200 while an extended approver is still open. RunMultiApprove logs the same event type under
// the extended approver and dates nothing. RunApprove2 logs 45 "webinterface" and goes to 425, and
// RunApprove3 logs 24 and goes to 450. The mail template is 1 for an approver, 10 for approver 3,
// 2 for the publisher and 6 for the creator on a reject.
const PathCase kCases[] = {
    {"approve, extended approver open", &TDocActions::RunApprove, 200, {}, {{kExtended1, 1}},
     kApprover1, 21, "1|6@example.com", "6|20150101000000002|web|21|20150101000000006", 200,
     "ULXApproved"},
    {"approve, approver 2", &TDocActions::RunApprove, 200, {}, {}, kApprover1, 30,
     "1|3@example.com", "6|20150101000000002|web|30|", 400, "ULXApproved"},
    {"approve, approver 3", &TDocActions::RunApprove, 200, With("", kApprover3), {}, kApprover1,
     40, "10|4@example.com", "6|20150101000000002|web|40|", 400, "ULXApproved"},
    {"approve, publisher", &TDocActions::RunApprove, 200, With("", ""), {}, kApprover1, 50,
     "2|5@example.com", "6|20150101000000002|web|50|", 400, "ULXApproved"},
    {"multi-approve, another open", &TDocActions::RunMultiApprove, 200, {},
     {{kExtended1, 1}, {kExtended2, 2}}, kExtended1, 21, "1|7@example.com",
     "6|20150101000000006|web|21|20150101000000007", 200, ""},
    {"multi-approve, approver 2", &TDocActions::RunMultiApprove, 200, {}, {{kExtended1, 1}},
     kExtended1, 30, "1|3@example.com", "6|20150101000000006|web|30|", 400, ""},
    {"multi-approve, approver 3", &TDocActions::RunMultiApprove, 200, With("", kApprover3),
     {{kExtended1, 1}}, kExtended1, 40, "10|4@example.com", "6|20150101000000006|web|40|", 400,
     ""},
    {"multi-approve, publisher", &TDocActions::RunMultiApprove, 200, With("", ""),
     {{kExtended1, 1}}, kExtended1, 50, "2|5@example.com", "6|20150101000000006|web|50|", 400,
     ""},
    {"approve 2 at 400, approver 3", &TDocActions::RunApprove2, 400, {}, {}, kApprover2, 40,
     "10|4@example.com", "45|20150101000000003|webinterface|0|", 425, "ULXApproved2"},
    {"approve 2 at 425, approver 3 skipped", &TDocActions::RunApprove2, 425, {}, {}, kApprover2,
     50, "2|5@example.com", "45|20150101000000003|webinterface|0|", 425, "ULXApproved2"},
    {"approve 2, no approver 3", &TDocActions::RunApprove2, 400, With(kApprover2, ""), {},
     kApprover2, 50, "2|5@example.com", "45|20150101000000003|webinterface|0|", 425,
     "ULXApproved2"},
    {"approve 3", &TDocActions::RunApprove3, 425, {}, {}, kApprover3, 50, "2|5@example.com",
     "24|20150101000000004|webinterface|0|", 450, "ULXPrePublished"},
    {"reject: to the creator, status kept", &TDocActions::RunReject, 400, {}, {}, kApprover2, 0,
     "6|1@example.com", "10|20150101000000003|webinterface|0|", 400, ""},
};

// Runs the approval paths and checks the rows they leave in the tables.
class ApprovalPathsTest : public ApprovalTest {
 protected:
  // Empties every table a case fills or a path writes, so each table case starts from the
  // constructor's contacts, settings and templates only.
  void Reset() {
    for (const char* table : {"Documents", "DocumentFunctions", "DocumentEvents", "Mails",
                              "documenttasks"}) {
      db_.Exec(std::string("delete from ") + table);
    }
  }
  // Events with the mail's id as "{mail}".
  std::string EventsWithMail() {
    std::string events = Events();
    const std::string mail_id = db_.Scalar("select MailID from Mails");
    // With no mail row there is no id to mask.
    if (mail_id.empty()) return events;
    for (size_t at = events.find(mail_id); at != std::string::npos; at = events.find(mail_id)) {
      events.replace(at, mail_id.size(), "{mail}");
    }
    return events;
  }
  // With 1 the path makes a mail. The text fills %body% of the template, giving "Body Please
  // look".
  MailRequest WithMail(int with_mail = 1) {
    MailRequest mail;
    mail.WithMail = with_mail;
    mail.MailText = "Please look";
    return mail;
  }
};

// Each case must answer 1 and leave two events, its own and then mail event 19 with empty step
// fields. It must also leave one mail row whose login is the caller, the new status, exactly one
// date column or none, and no messages.
TEST_F(ApprovalPathsTest, EachPathWritesItsEventMailStatusAndDate) {
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    AddDocument(c.status, c.approvers);
    AddExtendedApprovers(c.extended);
    TDocActions engine(db_.env());
    engine.Setcn(db_.cn());
    engine.Init(nullptr, kDocument, c.user, "10.0.0.7");
    // Calls the path through the member pointer of the case.
    EXPECT_EQ((engine.*c.path)(WithMail()), 1);
    EXPECT_EQ(engine.NextAction(), c.next);
    const std::string mail_event = "19|" + std::string(c.user) + "|MailID: {mail}||\n";
    EXPECT_EQ(EventsWithMail(), std::string(c.event) + "\n" + mail_event);
    EXPECT_EQ(Mails(), std::string(c.mail) + "|" + c.user + "\n");
    EXPECT_EQ(Status(), std::to_string(c.new_status));
    // All three date columns are checked, so a path that dates one column too many fails as well.
    for (const char* column : {"ULXApproved", "ULXApproved2", "ULXPrePublished"}) {
      const bool dated = std::string(column) == c.dated;
      EXPECT_EQ(db_.Scalar(std::string("select ") + column + " from Documents").empty(), !dated)
          << column;
    }
    EXPECT_TRUE(engine.dsMsg().empty());
  }
}

// 0, -1 and 2 all mean no mail. The event still records step 30 and the status still moves.
TEST_F(ApprovalPathsTest, MailOnlyWhenWithMailIsExactlyOne) {
  for (int with_mail : {0, -1, 2}) {
    SCOPED_TRACE(with_mail);
    Reset();
    AddDocument(200);
    InitAs(kApprover1);
    EXPECT_EQ(actions_.RunApprove(WithMail(with_mail)), 1);
    EXPECT_EQ(Mails(), "");
    EXPECT_EQ(Events(), "6|20150101000000002|web|30|\n");
    EXPECT_EQ(Status(), "400");
  }
}

// The two flags reach the row unchanged as 1 and -1, DocAsPDF stays 0, and the body is the filled
// template.
TEST_F(ApprovalPathsTest, MailArgumentsReachTheMailRow) {
  AddDocument(200);
  InitAs(kApprover1);
  MailRequest mail = WithMail();
  mail.MailWithAttachment = 1;
  mail.MailWithNotify = -1;
  actions_.RunApprove(mail);
  EXPECT_EQ(db_.Scalar("select DocAsAtt || '|' || DocAsLink || '|' || DocAsPDF || '|' || MailBody "
                       "|| '|' || SendMailOn from Mails"),
            "1|-1|0|Body Please look|2015-02-04 09:05:03.107");
}

// A step rule that does not hold leaves the step of an earlier call; the status is written
// all the same.
TEST_F(ApprovalPathsTest, ApproveAtAnotherStatusKeepsTheEarlierStepAndStillSetsTheStatus) {
  // At 350 the approve rule does not hold, so a fresh engine keeps step 0.
  AddDocument(350);
  InitAs(kApprover1);
  actions_.RunApprove(WithMail());
  EXPECT_EQ(actions_.NextAction(), 0);
  // Step 0 has no recipient, so no mail is made even with WithMail 1.
  EXPECT_EQ(Mails(), "");
  EXPECT_EQ(Events(), "6|20150101000000002|web|0|\n");
  EXPECT_EQ(Status(), "400");

  actions_.SetNextActionValue(30);  // left by an earlier call on the same object
  db_.Exec("update Documents set Status = 350");
  // Init leaves the forced step in place, so the mail goes to approver 2 with template 1.
  InitAs(kApprover1);
  actions_.RunApprove(WithMail());
  EXPECT_EQ(Mails(), "1|3@example.com|20150101000000002\n");
  EXPECT_EQ(Status(), "400");
}

// The missing address only adds message 50024. The path still answers 1 and the status still
// moves, but no mail row and no event 19 are written.
TEST_F(ApprovalPathsTest, AMailThatCannotBeMadeAddsItsMessageAndTheStatusStillMoves) {
  AddDocument(200);
  // Without the recipient's address the mail would go to the creator: he has none either.
  db_.Exec(std::string("update Contacts set Email = null where ContactID in ('") + kApprover2 +
           "', '" + kCreator + "')");
  InitAs(kApprover1);
  EXPECT_EQ(actions_.RunApprove(WithMail()), 1);
  EXPECT_EQ(actions_.dsMsg(), std::vector<std::string>{"50024"});
  EXPECT_EQ(Mails(), "");
  EXPECT_EQ(Events(), "6|20150101000000002|web|30|\n");  // no mail event
  EXPECT_EQ(Status(), "400");
}

// Events, mail and status are written in that order, so a throwing mail step leaves the path's
// event written but the status and ULXApproved untouched.
TEST_F(ApprovalPathsTest, AFailingMailProcedureStopsBeforeTheStatus) {
  AddDocument(200);
  db_.Exec("drop table Mails");
  InitAs(kApprover1);
  EXPECT_THROW(actions_.RunApprove(WithMail()), Error);
  EXPECT_EQ(Events(), "6|20150101000000002|web|30|\n");
  EXPECT_EQ(Status(), "200");
  EXPECT_EQ(db_.Scalar("select ULXApproved from Documents"), "");
}

// The mail is already written when the status update is refused. The Error then reaches the caller
// instead of the answer 1.
TEST_F(ApprovalPathsTest, AStatusThatCannotBeWrittenIsNotAnsweredAsDone) {
  AddDocument(200);
  db_.RefuseUpdates("Documents", "", "document locked");
  InitAs(kApprover1);
  EXPECT_THROW(actions_.RunApprove(WithMail()), Error);
  EXPECT_EQ(Mails(), "1|3@example.com|20150101000000002\n");
  EXPECT_EQ(Status(), "200");
}

// Approver 1 opens step 21 for kExtended1, whose approval opens 21 for kExtended2, whose approval
// leads to step 30. Each approval closes its task (DoneIs 1) and dates its DocumentFunctions row,
// and approver 2's task stays open.
TEST_F(ApprovalPathsTest, MultiApprovalMarksTheApproversRowAndWalksTheTasks) {
  AddDocument(200);
  AddExtendedApprover(kExtended1, 1);
  AddExtendedApprover(kExtended2, 2);
  const struct {
    const char* user;
    Path path;
  } walk[] = {{kApprover1, &TDocActions::RunApprove},
              {kExtended1, &TDocActions::RunMultiApprove},
              {kExtended2, &TDocActions::RunMultiApprove}};
  for (const auto& step : walk) {
    InitAs(step.user);
    (actions_.*step.path)(WithMail(0));
  }
  EXPECT_EQ(db_.Scalar("select count(*) from DocumentFunctions where DraftExecutedOn is null"), "0");
  EXPECT_EQ(Tasks(),
            "20150101000000006|21|1\n"
            "20150101000000007|21|1\n"
            "20150101000000003|30|0\n");
  EXPECT_EQ(Status(), "400");
}

// kExtended2 rejects while kExtended1's task is open. The document row stays as it was, the open
// task is closed, but the extended approver's row stays undated.
TEST_F(ApprovalPathsTest, RejectionLogsClosesTheTasksAndKeepsTheDocument) {
  AddDocument(200);
  AddExtendedApprover(kExtended1, 1);
  InitAs(kApprover1);
  actions_.RunApprove(WithMail(0));  // opens Frieda's task
  const std::string document = db_.Rows("select Status, ULXApproved from Documents");
  InitAs(kExtended2);
  EXPECT_EQ(actions_.RunReject(WithMail(0)), 1);
  EXPECT_EQ(db_.Rows("select Status, ULXApproved from Documents"), document);
  EXPECT_EQ(Mails(), "");
  EXPECT_EQ(Events(),
            "6|20150101000000002|web|21|20150101000000006\n"
            "10|20150101000000007|webinterface|0|\n");
  EXPECT_EQ(Tasks(), "20150101000000006|21|1\n");
  EXPECT_EQ(db_.Scalar("select count(*) from DocumentFunctions where DraftExecutedOn is null"), "1");
}

// One approval without mail calls one event procedure. The environment records exactly one pause
// of 100 before it.
TEST_F(ApprovalPathsTest, EveryEventProcedureCallIsPrecededByItsPause) {
  AddDocument(200);
  InitAs(kApprover1);
  const size_t before = db_.env().sleeps().size();
  actions_.RunApprove(WithMail(0));
  ASSERT_EQ(db_.env().sleeps().size(), before + 1);
  EXPECT_EQ(db_.env().sleeps().back(), 100);
}

}  // namespace
}  // namespace sorrel::testing
