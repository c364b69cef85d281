// The approval of the demo documents end to end: sorrel-host invoke against a demo database,
// one page request per step as the approval pages send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connection.h"
#include "db/result_set.h"
#include "frame/env.h"
#include "support/host_process.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using nlohmann::json;
using testing::HostPath;

// Contact and document ids as the demo database holds them. The SQL checks below compare them with
// stored ContactID and DocumentID text, so they must match its rows character for character.
constexpr const char* kAnna = "20150101000000001";  // creator
constexpr const char* kBen = "20150101000000002";   // approver 1
constexpr const char* kDora = "20150101000000004";  // approver 2
constexpr const char* kEmil = "20150101000000005";  // approver 3
// kFrieda and kGustav have no role comment. In the walks they are the two who take the
// docMultiApprove step after approver 1.
constexpr const char* kFrieda = "20150101000000006";
constexpr const char* kGustav = "20150101000000007";
constexpr const char* kHanna = "20150101000000008";  // publisher
constexpr const char* kHygienePlan = "20150201000000006";
constexpr const char* kCleaningPlan = "20150201000000007";

// Each test gets a fresh demo database in its own temp folder. The walks therefore start from the
// demo's initial statuses and never see another test's events or mails.
class ApprovalInvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These tests drive the sorrel-host program. Without its path there is nothing to invoke, so
    // the test is skipped rather than failed.
    if (HostPath().empty()) GTEST_SKIP() << "SORREL_HOST is not set";
    database_ = dir_.File("demo.db");
    ASSERT_TRUE(testing::MakeDemoDatabase(database_));
    // cn_ opens the same file the host writes, so the checks after each page read what the host
    // left in it.
    cn_.SetConnectionString("Data Source=" + database_);
  }

  // One page: connection, language file, user, IP and document, then one call. Answers the
  // call's result.
  json Page(const std::string& user, const std::string& document, const std::string& member,
            const json& args) {
    // The five puts come before the call, so the member runs with this user, document and database
    // already set. Only user and document vary between pages; ip stays fixed.
    json steps = json::array();
    for (const auto& [property, value] :
         {std::pair<const char*, std::string>{"ConStr", "Data Source=" + database_},
          {"rhLngFile", dir_.File("ger.lng")}, {"userid", user}, {"ip", "10.0.0.7"},
          {"DocumentID", document}}) {
      steps.push_back({{"put", property}, {"value", value}});
    }
    steps.push_back({{"call", member}, {"args", args}});
    // Each page is its own InvokeHost run with its own steps. Nothing set by one page is repeated
    // for the next; what a step leaves behind is read back from the database.
    const testing::HostRun run =
        testing::InvokeHost(dir_, json{{"progid", "Sorrel.WebUtls"}, {"steps", steps}}.dump());
    // A nonzero exit is only reported. The response is still returned, so a failed page shows its
    // JSON and the walk goes on.
    EXPECT_EQ(run.exit_code, 0) << run.response.dump();
    // results holds one entry per step, so back() is the call's entry. It carries value and the
    // by-reference args that getNextAction's checks read.
    return run.response["results"].back();
  }
  json Step(const std::string& user, const std::string& document, const std::string& member) {
    // Every approval and rejection here passes the same four arguments. Only member, user and
    // document change, and the tests compare the value, which is 1 where a step succeeds.
    return Page(user, document, member, json::array({1, 0, 0, "Bitte prüfen"}))["value"];
  }

  // Returns the first column of the first row as text, or an empty string when no row comes back.
  std::string Scalar(const std::string& sql) {
    auto row = cn_.OpenQuery(sql, true);
    return row->Eof() ? std::string() : row->Field(0).AsText();
  }
  std::string Of(const std::string& document, const std::string& expression) {
    // Ids are pasted straight into the SQL text. Callers pass only the digit-only constants above.
    return Scalar("select " + expression + " from Documents where DocumentID = '" + document + "'");
  }
  // The newest mail of the document: "template|recipient".
  std::string LastMail(const std::string& document) {
    // Ordering by MailID descending puts the newest mail first, and Scalar keeps only that row.
    return Scalar("select TemplateID || '|' || MailTo from Mails where DocumentID = '" + document +
                  "' order by MailID desc");
  }
  std::string EventTypes(const std::string& document) {
    // The inner order by EventID fixes the order group_concat receives. The list therefore reads
    // in the order the events were written, which the hygiene walk compares as a whole.
    return Scalar("select group_concat(EventType, ',') from (select EventType from DocumentEvents "
                  "where DocumentID = '" + document + "' order by EventID)");
  }

  testing::TempDir dir_;
  std::string database_;
  db::Connection cn_{Env::Default()};
};

TEST_F(ApprovalInvokeTest, TheHygienePlanIsApprovedStepByStep) {
  struct Walk {
    const char* user;
    const char* member;
    const char* status;
    const char* mail;
  };
  // One row per page, in the order the approvers act. Each row gives who acts, the member called,
  // and the Status and newest mail the document must show afterwards. Status stays 200 until the
  // second docMultiApprove moves it to 400.
  const Walk walk[] = {
      {kBen, "docApprove", "200", "1|Frieda.Hahn@example.com"},
      {kFrieda, "docMultiApprove", "200", "1|Gustav.Imhof@example.com"},
      {kGustav, "docMultiApprove", "400", "1|Dora.Fuchs@example.com"},
      {kDora, "docApprove2", "425", "10|Emil.Graf@example.com"},
      {kEmil, "docApprove3", "450", "2|Hanna.Jung@example.com"},
  };
  // getNextAction with 20 must answer 21. It must also fill by-reference args 2 and 3 with the
  // next approver's address and the action's label in the German language file.
  json next = Page(kBen, kHygienePlan, "getNextAction", json::array({20, "", "", ""}));
  EXPECT_EQ(next["value"], 21);
  EXPECT_EQ(next["args"][2]["value"], "Frieda.Hahn@example.com");
  EXPECT_EQ(next["args"][3]["value"], "Nächsten Genehmiger per Mail benachrichtigen");
  for (const Walk& step : walk) {
    SCOPED_TRACE(step.member);
    EXPECT_EQ(Step(step.user, kHygienePlan, step.member), 1);
    EXPECT_EQ(Of(kHygienePlan, "Status"), step.status);
    EXPECT_EQ(LastMail(kHygienePlan), step.mail);
  }
  // Ten events for five steps. Each step writes one type followed by a 19: three times 6, then 45
  // for docApprove2, then 24 for docApprove3.
  EXPECT_EQ(EventTypes(kHygienePlan), "6,19,6,19,6,19,45,19,24,19");
  // In SQLite, || yields NULL when any operand is NULL, so the three dates are checked together.
  EXPECT_NE(Of(kHygienePlan, "ULXApproved || ULXApproved2 || ULXPrePublished"), "");
  EXPECT_EQ(Scalar("select count(*) from DocumentFunctions where DocumentID = '" +
                   std::string(kHygienePlan) + "' and DraftExecutedOn is null"),
            "0");
  // This query reads every type 6 task in the database, not only the plan's, in TaskID order. The
  // two extended approvers must end with NextAction 21, approver 2 with 30, and all must be marked
  // done.
  EXPECT_EQ(Scalar("select group_concat(ContactID || ':' || NextAction || ':' || DoneIs, ',') "
                   "from (select * from documenttasks where TaskType = 6 order by TaskID)"),
            std::string(kFrieda) + ":21:1," + kGustav + ":21:1," + kDora + ":30:1");
}

TEST_F(ApprovalInvokeTest, ARejectionAtEachStepMailsTheCreatorAndKeepsTheStatus) {
  const char* const walk[][2] = {{kBen, "docApprove"},       {kFrieda, "docMultiApprove"},
                                 {kGustav, "docMultiApprove"}, {kDora, "docApprove2"},
                                 {kEmil, "docApprove3"}};
  // Counts the rejections, so the final tally follows the walk's length: five here plus the
  // publisher's one gives 6.
  int rejections = 0;
  for (const auto& step : walk) {
    SCOPED_TRACE(step[1]);
    // The status is read before each rejection, so the check after it holds whatever status the
    // previous approval left.
    const std::string status = Of(kCleaningPlan, "Status");
    EXPECT_EQ(Step(step[0], kCleaningPlan, "docReject"), 1);
    ++rejections;
    EXPECT_EQ(Of(kCleaningPlan, "Status"), status);
    // Whichever approver rejects, the newest mail must be template 6 to the creator.
    EXPECT_EQ(LastMail(kCleaningPlan), "6|anna.berg@example.com");
    // The step is then approved, so the next rejection happens at the next approver's stage. A
    // failed approval here would shift every later rejection.
    EXPECT_EQ(Step(step[0], kCleaningPlan, step[1]), 1);
  }
  EXPECT_EQ(Of(kCleaningPlan, "Status"), "450");
  // kHanna rejects after all approvals, at status 450. The status must stay, and one more type 10
  // event is written.
  EXPECT_EQ(Step(kHanna, kCleaningPlan, "docReject"), 1);
  EXPECT_EQ(Of(kCleaningPlan, "Status"), "450");
  EXPECT_EQ(Scalar("select count(*) from DocumentEvents where EventType = 10 and DocumentID = '" +
                   std::string(kCleaningPlan) + "'"),
            std::to_string(rejections + 1));
}

TEST_F(ApprovalInvokeTest, FunctionListIsTheSameForApproverPublisherAndAnyoneElse) {
  // Brings the plan past the extended approvers. Approver 1 and both extended approvers then have
  // dates; approvers 2 and 3 and the publisher have none.
  for (const char* user : {kBen, kFrieda, kGustav}) {
    Step(user, kHygienePlan, std::string(user) == kBen ? "docApprove" : "docMultiApprove");
  }
  // One HTML table row as docFunctions returns it, ending in CRLF. The expected text must match
  // byte for byte.
  auto row = [&](const std::string& label, const std::string& name, const std::string& date) {
    return "<tr><td class=\"tablecaption\">" + label + "</td><td class=\"tablevalue\">" + name +
           "</td><td class=\"tablevalue\">" + date + "</td></tr>\r\n";
  };
  auto date = [&](const std::string& sql) { return Scalar(sql); };
  // The creator's row and approver 1's row both take this one ULXApproved value.
  const std::string approved = Of(kHygienePlan, "ULXApproved");
  const std::string where = " from DocumentFunctions where DraftContactID = '";
  // The lone "\r\n" between the extended approvers' rows and approver 2's row is part of the
  // expected text.
  const std::string expected =
      row("Ersteller", "Anna Berg", approved) +
      row("Zentraler Vorprüfer", "Carla Dietz", Of(kHygienePlan, "PreApproved")) +
      row("Genehmiger 1", "Ben Koch", approved) +
      row("Weiterer Genehmiger", "Frieda Hahn", date("select DraftExecutedOn" + where + kFrieda + "'")) +
      row("Weiterer Genehmiger", "Gustav Imhof", date("select DraftExecutedOn" + where + kGustav + "'")) +
      "\r\n" + row("Genehmiger 2", "Dora Fuchs", "") + row("Genehmiger 3", "Emil Graf", "") +
      row("Freigegeben von", "Hanna Jung", "");
  // Approver 1, the publisher and an id no constant names all get the same text, so the list does
  // not depend on the caller.
  for (const char* user : {kBen, kHanna, "20150101000000099"}) {
    SCOPED_TRACE(user);
    EXPECT_EQ(Page(user, kHygienePlan, "docFunctions", json::array())["value"], expected);
  }
  // A document id the demo does not hold yields an empty value rather than an error.
  EXPECT_EQ(Page(kAnna, "2015020100000000", "docFunctions", json::array())["value"], "");
}

}  // namespace
}  // namespace sorrel
