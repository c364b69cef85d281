// The next-step engine on the reference database: every rule of SetNextAction with the
// approvers present, missing or malformed, the extended-approver checks and the central
// pre-approval group.
#include <string>
#include <vector>

#include "approval/approval_fixture.h"
#include "common/uni_reg_handler.h"
#include "support/temp_dir.h"

namespace sorrel::testing {
namespace {

constexpr const char* kSixteen = "2015010100000000";  // neither present nor empty

// One SetNextAction call on a fresh engine and the step, caption and extended approver it should
// leave.
struct NextCase {
  const char* name;
  int action;
  int status;
  Approvers approvers;
  std::vector<ExtendedRow> extended;
  const char* user;
  int central_pre_approvement;
  int next;                // expected NextAction (0: no rule applied on a fresh engine)
  const char* caption;     // expected MailCaption (no language file: the key itself)
  const char* extended_approver;  // expected IDExtendedApprover
};

// Only the publisher is fixed; any approver can be dropped with "" or malformed with kSixteen.
Approvers With(const std::string& a1, const std::string& a2, const std::string& a3) {
  return Approvers{a1, a2, a3, kPublisher};
}

// These are the caption keys, which come back unchanged when there is no language file.
const char* const kNotifyApprover = "Notify approver with mail";
const char* const kNotifyNext = "Notify next approver with mail";
const char* const kNotify2 = "Notify approver 2 with mail";
const char* const kNotify3 = "Notify approver 3 with mail";
const char* const kNotifyPublisher = "Notify publisher with mail";

// Step 10 leads to 20, or to 15 when central pre-approval is set. Step 15 needs status 350 and
// step 20 needs status 200. Each then falls to the first present approver after it: 20, 30, 40 or
// else the publisher at 50. Step 20 first takes the open extended approver with the lowest
// SortIndex, giving 21. A malformed contact on that path stops the rule at 0.
const NextCase kCases[] = {
    {"submitted", 10, 0, {}, {}, kCreator, 0, 20, kNotifyApprover, ""},
    {"submitted to the central pre-approver", 10, 0, {}, {}, kCreator, 1, 15,
     "Notify Central Pre Approver with mail", ""},
    {"pre-approved, approver 1", 15, 350, {}, {}, kPreApprover, 0, 20, kNotifyApprover, ""},
    {"pre-approved, no approver 1", 15, 350, With("", kApprover2, kApprover3), {}, kPreApprover,
     0, 30, kNotify2, ""},
    {"pre-approved, only approver 3", 15, 350, With("", "", kApprover3), {}, kPreApprover, 0, 40,
     kNotify3, ""},
    {"pre-approved, no approvers", 15, 350, With("", "", ""), {}, kPreApprover, 0, 50,
     kNotifyPublisher, ""},
    {"pre-approved at the wrong status", 15, 200, {}, {}, kPreApprover, 0, 0, "", ""},
    {"pre-approved, approver 1 malformed", 15, 350, With(kSixteen, kApprover2, ""), {},
     kPreApprover, 0, 0, "", ""},
    {"approver 1, an open extended approver", 20, 200, {}, {{kExtended1, 1, false}}, kApprover1,
     0, 21, kNotifyNext, kExtended1},
    {"approver 1, the first by sort index", 20, 200, {},
     {{kExtended1, 2, false}, {kExtended2, 1, false}}, kApprover1, 0, 21, kNotifyNext, kExtended2},
    {"approver 1, extended approver done", 20, 200, {}, {{kExtended1, 1, true}}, kApprover1, 0,
     30, kNotify2, ""},
    {"approver 1, approver 2", 20, 200, {}, {}, kApprover1, 0, 30, kNotify2, ""},
    {"approver 1, approver 3", 20, 200, With(kApprover1, "", kApprover3), {}, kApprover1, 0, 40,
     kNotify3, ""},
    {"approver 1, publisher", 20, 200, With(kApprover1, "", ""), {}, kApprover1, 0, 50,
     kNotifyPublisher, ""},
    {"approver 1, approver 2 malformed", 20, 200, With(kApprover1, kSixteen, kApprover3), {},
     kApprover1, 0, 0, "", ""},
    {"approver 1 at status 300", 20, 300, {}, {{kExtended1, 1, false}}, kApprover1, 0, 0, "", ""},
    {"extended approver, another open", 21, 200, {},
     {{kExtended1, 1, false}, {kExtended2, 2, false}}, kExtended1, 0, 21, kNotifyNext, kExtended2},
    {"last extended approver, approver 2", 21, 200, {}, {{kExtended1, 1, false}}, kExtended1, 0,
     30, kNotify2, ""},
    {"last extended approver, approver 3", 21, 200, With(kApprover1, "", kApprover3),
     {{kExtended1, 1, false}}, kExtended1, 0, 40, kNotify3, ""},
    {"last extended approver, publisher", 21, 200, With(kApprover1, "", ""),
     {{kExtended1, 1, false}}, kExtended1, 0, 50, kNotifyPublisher, ""},
    {"approver 2 at 400, approver 3", 30, 400, {}, {}, kApprover2, 0, 40, kNotify3, ""},
    {"approver 2 at 425, approver 3", 30, 425, {}, {}, kApprover2, 0, 50, kNotifyPublisher, ""},
    {"approver 2 at 400, no approver 3", 30, 400, With(kApprover1, kApprover2, ""), {}, kApprover2,
     0, 50, kNotifyPublisher, ""},
    {"approver 3", 40, 0, {}, {}, kApprover3, 0, 50, kNotifyPublisher, ""},
    {"unknown step", 99, 200, {}, {}, kApprover1, 0, 0, "", ""},
};

// The cases below all go through SetNextAction and the extended-approver checks.
class NextActionTest : public ApprovalTest {};

// A fresh engine per case is needed because a rule that does not hold keeps the step of an earlier
// call. The expected 0 means that no rule applied. Central pre-approval is set before Init, as the
// submitted case needs.
TEST_F(NextActionTest, FollowsTheRulesForEveryCombinationOfApprovers) {
  for (const NextCase& c : kCases) {
    SCOPED_TRACE(c.name);
    db_.Exec("delete from Documents");
    db_.Exec("delete from DocumentFunctions");
    AddDocument(c.status, c.approvers);
    AddExtendedApprovers(c.extended);
    TDocActions fresh(db_.env());
    fresh.Setcn(db_.cn());
    fresh.SetCentralPreApprovement(c.central_pre_approvement);
    fresh.Init(nullptr, kDocument, c.user, "10.0.0.7");
    fresh.SetNextAction(c.action, c.status);
    EXPECT_EQ(fresh.NextAction(), c.next);
    EXPECT_EQ(fresh.MailCaption(), c.caption);
    EXPECT_EQ(fresh.IDExtendedApprover(), c.extended_approver);
  }
}

// The second call's status rule fails, so both the step and the caption of the first call survive.
TEST_F(NextActionTest, StepAndCaptionCarryOverWhenNoRuleApplies) {
  AddDocument(200);
  InitAs(kApprover1);
  actions_.SetNextAction(20, 200);
  ASSERT_EQ(actions_.NextAction(), 30);
  actions_.SetNextAction(20, 300);  // the status rule does not hold
  EXPECT_EQ(actions_.NextAction(), 30);
  EXPECT_EQ(actions_.MailCaption(), "Notify approver 2 with mail");
}

// Init on a document with no row leaves status 200 and approver 3 from kDocument. Step 20 then
// skips the empty approver 2 and reaches 40.
TEST_F(NextActionTest, ADocumentWithoutRowKeepsTheFieldsOfThePreviousOne) {
  AddDocument(200, With(kApprover1, "", kApprover3));
  InitAs(kApprover1);
  actions_.Init(nullptr, "20150201000000999", kApprover1, "");
  EXPECT_EQ(actions_.Status(), 200);
  EXPECT_EQ(actions_.IDApprover3(), kApprover3);
  actions_.SetNextAction(20, actions_.Status());
  EXPECT_EQ(actions_.NextAction(), 40);
}

// A [Captions] key replaces the caption text. Without one the key itself is the caption.
TEST_F(NextActionTest, CaptionsComeFromTheLanguageFile) {
  TempDir dir;
  WriteFileBytes(dir.File("eng.lng"), "[Captions]\r\nNotify approver 2 with mail=Tell approver two\r\n");
  TUniRegHandler rh(db_.env());
  rh.SetLanguageFile(dir.File("eng.lng"));
  AddDocument(200);
  actions_.Init(&rh, kDocument, kApprover1, "");
  actions_.SetNextAction(20, 200);
  EXPECT_EQ(actions_.MailCaption(), "Tell approver two");
}

// With no connection the next check answers false. It keeps the extended approver found before and
// adds one message that begins with the method's name.
TEST_F(NextActionTest, NextExtendedApproverCheckKeepsItsStateOnAnError) {
  AddDocument(200);
  AddExtendedApprover(kExtended1, 1);
  InitAs(kApprover1);
  ASSERT_TRUE(actions_.CheckForExtendedApprover(20));
  actions_.Setcn(nullptr);
  EXPECT_FALSE(actions_.CheckForNextExtendedApprover(20));
  EXPECT_TRUE(actions_.HasExtendedApprovers());
  EXPECT_EQ(actions_.IDExtendedApprover(), kExtended1);
  ASSERT_EQ(actions_.dsMsg().size(), 1u);
  EXPECT_EQ(actions_.dsMsg()[0].rfind("TDocActions.CheckForNextExtendedApprover: ", 0), 0u);
}

// Only a 17-character group that lists the user counts. An empty or 16-character group, a
// non-member, or a user text with quotes gives false.
TEST_F(NextActionTest, CentralPreApprovalGroupMembership) {
  const std::string group = "20150101000000200";
  AddDocument(350);
  db_.Exec("insert into CCGroupToList (GroupID, ContactID) values ('" + group + "', '" +
           kPreApprover + "')");
  struct Case {
    const char* group;
    const char* user;
    bool member;
  };
  const Case cases[] = {{"", kPreApprover, false},
                        {"2015010100000020", kPreApprover, false},
                        {"20150101000000200", kApprover1, false},
                        {"20150101000000200", kPreApprover, true},
                        {"20150101000000200", "x' or '1'='1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    db_.Exec(std::string("update SetGeneral set CPACCGroup = '") + c.group + "'");
    // Init is repeated after each change of CPACCGroup and with the case's user.
    actions_.Init(nullptr, kDocument, c.user, "");
    EXPECT_EQ(actions_.CheckuserInCPAGroup(), c.member);
  }
}

}  // namespace
}  // namespace sorrel::testing
