// The approval members through the dispatch table on the demo database: the identifier
// check, the answers on errors with their log labels, the next-step query, GetActionApprove,
// and identifiers shaped like SQL injections.
#include <string>
#include <vector>

#include "webutls/document_fixture.h"

namespace sorrel::testing {
namespace {

constexpr const char* kBen = "20150101000000002";     // approver 1 of the plans
constexpr const char* kDora = "20150101000000004";    // approver 2
constexpr const char* kFrieda = "20150101000000006";  // first extended approver
// The document the fixture starts on; the approval steps in the tests below move it along.
constexpr const char* kHygienePlan = "20150201000000006";

// Injection-shaped identifiers of 17 characters, so that they pass the identifier check.
const char* const kHostileIDs[] = {"x' or '1'='1' --x", "1 or 1=1---------",
                                   "'; drop table x--", "2015020100000006'"};

// These members take the four path arguments. Each answers -1 for an identifier that fails the
// check, and 1 for a well-formed one that names no document.
const char* const kPaths[] = {"docApprove", "docMultiApprove", "docApprove2", "docApprove3",
                              "docReject"};

class ApprovalMembersTest : public DocumentMembersTest {
 protected:
  // Every test starts as Ben on the hygiene plan.
  ApprovalMembersTest() { As(kBen, kHygienePlan); }

  void As(const std::string& user, const std::string& document) {
    web_.Put("userid", Variant::Text(user));
    web_.Put("DocumentID", Variant::Text(document));
  }
  // The first argument is with_mail; the two Int8 zeros and the text fill the remaining
  // parameters.
  Variant Path(const char* member, int8_t with_mail = 1) {
    Args args{Variant::Int8(with_mail), Variant::Int8(0), Variant::Int8(0),
              Variant::Text("Please look")};
    return web_.Call(member, args);
  }
  Variant NoArgs(const char* member) {
    // Call takes a named Args because members write results back into it, as getNextAction does.
    Args none;
    return web_.Call(member, none);
  }
  // Everything the workflow may change on the documents that exist, as one text.
  std::string WorkflowState() {
    // Document fields, function dates and the counts of mails, tasks and contacts are joined into
    // one text, so a single comparison shows whether anything was written.
    std::string state;
    for (const char* sql :
         {"select DocumentID, Status, ULXApproved, ULXApproved2, ULXPrePublished from Documents "
          "order by DocumentID",
          "select DraftExecutedOn from DocumentFunctions order by ID",
          "select count(*) from Mails where DocumentID in (select DocumentID from Documents)",
          "select count(*) from documenttasks where DocumentID in "
          "(select DocumentID from Documents)",
          "select count(*) from Contacts"}) {
      state += db_.Rows(sql) + "\n";
    }
    return state;
  }
};

// Identifiers of 16 characters fail the check, so each path member answers -1 and sets ErrMsg
// while the database stays as it was.
TEST_F(ApprovalMembersTest, InvalidIdentifiersAnswerBeforeAnyDatabaseWork) {
  const std::string before = WorkflowState();
  As("2015010100000000", "2015020100000000");
  for (const char* member : kPaths) {
    SCOPED_TRACE(member);
    // ErrMsg is cleared on every round, so the expected message can only come from this member.
    web_.Put("ErrMsg", Variant::Text(""));
    EXPECT_EQ(Path(member), Variant::Int32(-1));
    EXPECT_EQ(web_.Get("ErrMsg"), Variant::Text("Ungültige DocumentID:2015020100000000"));
  }
  EXPECT_EQ(NoArgs("docFunctions"), Variant::Text(""));
  As(kBen, "2015020100000000");
  // getNextAction writes the step, the recipient and the caption into args[1] to args[3]; for a
  // rejected document they stay Empty.
  Args next{Variant::Int32(20), Variant::Empty(), Variant::Empty(), Variant::Empty()};
  EXPECT_EQ(web_.Call("getNextAction", next), Variant::Int32(-1));
  EXPECT_EQ(next[1], Variant::Empty());
  EXPECT_EQ(WorkflowState(), before);
  EXPECT_EQ(Count("DocumentEvents"), "0");
}

TEST_F(ApprovalMembersTest, ErrorsAnswerSlashAndMessageUnderTheMembersLabel) {
  // A connection string naming a file in a missing folder makes each member fail once it opens the
  // database.
  web_.Put("ConStr", Variant::Text("Data Source=" + files_.File("missing/none.db")));
  struct Case {
    const char* member;
    const char* label;
  };
  const Case cases[] = {{"docApprove", "getNextAction: "},
                        {"docMultiApprove", "getNextAction: "},
                        {"docApprove2", "getNextAction: "},
                        {"docApprove3", "TWebUtls.docApprove3: "},
                        {"docReject", "docReject: "},
                        {"docFunctions", "TWebUtls.docApprove3: "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const std::string answer =
        (std::string(c.member) == "docFunctions" ? NoArgs(c.member) : Path(c.member)).AsText();
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[0], '/');
    // The answer is "/" followed by the message, and the log holds the same message after the
    // member's label; docApprove, docMultiApprove and docApprove2 use getNextAction's label, and
    // docFunctions uses docApprove3's.
    EXPECT_NE(Log().find(c.label + answer.substr(1)), std::string::npos);
  }
}

TEST_F(ApprovalMembersTest, NextActionWithATextThatIsNoNumberFailsInsideTheCatch) {
  Args args{Variant::Text("abc"), Variant::Empty(), Variant::Empty(), Variant::Empty()};
  const std::string answer = web_.Call("getNextAction", args).AsText();
  // rfind at position 0 checks that the answer starts with "/", and a length above 1 shows that a
  // message follows.
  EXPECT_EQ(answer.rfind("/", 0), 0u);
  EXPECT_GT(answer.size(), 1u);
}

TEST_F(ApprovalMembersTest, NextActionAnswersTheStepItsRecipientAndCaption) {
  web_.Put("rhLngFile", Variant::Text(files_.File("none.lng")));
  Args args{Variant::Text("20"), Variant::Empty(), Variant::Empty(), Variant::Empty()};
  // Step 20 leads to step 21, and the recipient's address and the caption come back through args.
  EXPECT_EQ(web_.Call("getNextAction", args), Variant::Int32(21));
  EXPECT_EQ(args[1], Variant::Int32(21));
  EXPECT_EQ(args[2], Variant::Text("Frieda.Hahn@example.com"));
  EXPECT_EQ(args[3], Variant::Text("Notify next approver with mail"));
  EXPECT_EQ(Count("DocumentEvents"), "0");  // only a question
}

TEST_F(ApprovalMembersTest, MessagesOfEarlierCallsLeadTheErrorAnswer) {
  // Frieda and contact ...001 lose their mail addresses, so the mail fails with a message while
  // docApprove still answers 1.
  db_.Exec("update Contacts set Email = null where ContactID in ('" + std::string(kFrieda) +
           "', '20150101000000001')");
  EXPECT_EQ(Path("docApprove"), Variant::Int32(1));  // the mail to Frieda: "-1"
  // After Mails is dropped the next member fails, and the earlier message with its CRLF must come
  // before the "/" of the error answer.
  db_.Exec("drop table Mails");
  As(kFrieda, kHygienePlan);
  EXPECT_EQ(Path("docMultiApprove").AsText().rfind("50024\r\n/", 0), 0u);
}

TEST_F(ApprovalMembersTest, GetActionApproveAnswersTheFirstCheckThatHolds) {
  struct Step {
    const char* user;
    const char* member;  // run after the check, to move the document on
    int expected;
  };
  // Each user is checked before their member moves the document on: 1 before the first approval, 2
  // for extended approvers, 3 for the second and third approvers, and 0 once the document is done.
  const Step steps[] = {{kBen, "docApprove", 1},
                        {kFrieda, "docMultiApprove", 2},
                        {"20150101000000007", "docMultiApprove", 2},
                        {kDora, "docApprove2", 3},
                        {"20150101000000005", "docApprove3", 3},
                        {kBen, nullptr, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.user);
    As(step.user, kHygienePlan);
    EXPECT_EQ(NoArgs("GetActionApprove"), Variant::Int32(step.expected));
    if (step.member != nullptr) {
      // with_mail is 0 for these steps.
      EXPECT_EQ(Path(step.member, 0), Variant::Int32(1));
    }
  }
  EXPECT_EQ(db_.Scalar("select Status from Documents where DocumentID = '" +
                       std::string(kHygienePlan) + "'"),
            "450");
}

TEST_F(ApprovalMembersTest, InjectionShapedDocumentIdsChangeNoDocument) {
  const std::string before = WorkflowState();
  As(kFrieda, kHygienePlan);
  // Each hostile ID has 17 characters, so it passes the identifier check and is looked up as a
  // document that does not exist; every member answers 1 and nothing changes.
  for (const char* hostile : kHostileIDs) {
    SCOPED_TRACE(hostile);
    As(kFrieda, hostile);
    for (const char* member : kPaths) EXPECT_EQ(Path(member), Variant::Int32(1));
    EXPECT_EQ(NoArgs("GetActionApprove"), Variant::Int32(0));
    EXPECT_EQ(NoArgs("docFunctions"), Variant::Text(""));  // no document, no rows
  }
  EXPECT_EQ(WorkflowState(), before);
}

TEST_F(ApprovalMembersTest, InjectionShapedUserIdsActOnlyAsThemselves) {
  // The function dates are kept to show that no hostile user ID executes a draft.
  const std::string functions = db_.Rows("select DraftExecutedOn from DocumentFunctions order by ID");
  for (const char* hostile : kHostileIDs) {
    SCOPED_TRACE(hostile);
    As(hostile, kHygienePlan);
    EXPECT_EQ(NoArgs("GetActionApprove"), Variant::Int32(0));
    EXPECT_EQ(Path("docMultiApprove", 0), Variant::Int32(1));
    Args next{Variant::Int32(21), Variant::Empty(), Variant::Empty(), Variant::Empty()};
    web_.Call("getNextAction", next);
    // Frieda is still named as the next recipient, so no hostile user ID counted as an approval.
    EXPECT_EQ(next[2], Variant::Text("Frieda.Hahn@example.com"));  // not passed over
  }
  EXPECT_EQ(db_.Rows("select DraftExecutedOn from DocumentFunctions order by ID"), functions);
  // The demo data's eight contacts remain; none were added or removed.
  EXPECT_EQ(Count("Contacts"), "8");
}

}  // namespace
}  // namespace sorrel::testing
