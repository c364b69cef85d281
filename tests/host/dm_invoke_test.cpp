// The dm object through sorrel-host invoke: a new object, and a whole test run on the demo
// database, one request per page as the test pages make them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <functional>
#include <string>

#include "db/connection.h"
#include "refdb/reference_database.h"
#include "support/fake_env.h"
#include "support/host_process.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using nlohmann::json;
using testing::HostRun;

constexpr const char* kAnna = "20150101000000001";  // demo run 1: questions 1-3 answered
constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kHandbookTest = "20150301000000001";

class DmInvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::HostPath().empty()) GTEST_SKIP() << "SORREL_HOST is not set";
  }

  // One request on the dm object: the page's puts, then `steps`.
  HostRun Page(const json& puts, const json& steps) {
    json all = puts;
    for (const json& step : steps) all.push_back(step);
    return testing::InvokeHost(dir_, json{{"progid", "UlxQuizbox.dm"}, {"steps", all}}.dump());
  }

  // The first field of the first row of a query on the demo database.
  std::string Scalar(const std::string& sql) {
    testing::FakeEnv env(dir_.path(), dir_.path());
    db::Connection cn(env);
    cn.SetConnectionString(refdb::ConnectionStringFor(db_file_));
    auto result = cn.OpenQuery(sql, true);
    return result->Eof() ? std::string() : result->Field(0).AsText();
  }

  testing::TempDir dir_;
  std::string db_file_ = dir_.File("demo.db");
};

TEST_F(DmInvokeTest, ANewObjectShowsItsStartValues) {
  const char* properties[] = {"SumFragen", "SumKorrekt", "TestPassed",      "TestQuota",
                              "TestNotes", "TestID17",   "TestFinished",    "TestStart",
                              "TestEnd",   "ValidTo",    "QuestionCurrent", "ConStr",
                              "IP",        "UserID"};
  json steps = json::array({{{"put", "TestID17"}, {"value", kHandbookTest}}});
  for (const char* p : properties) steps.push_back({{"get", p}});
  const HostRun run = Page(json::array(), steps);
  ASSERT_EQ(run.exit_code, 0) << run.response.dump();
  const json expected = json::parse(R"([{},
      {"value":-1,"vt":"int"}, {"value":-1,"vt":"int"}, {"value":"Nicht berechnet","vt":"text"},
      {"value":0,"vt":"int"}, {"value":"","vt":"text"}, {"value":"","vt":"text"},
      {"value":0,"vt":"int"}, {"value":"30.12.99 00:00:00","vt":"text"},
      {"value":"30.12.99 00:00:00","vt":"text"}, {"value":"30.12.99 00:00:00","vt":"text"},
      {"value":0,"vt":"int"}, {"value":"","vt":"text"}, {"value":"","vt":"text"},
      {"value":"","vt":"text"}])");
  EXPECT_EQ(run.response["results"], expected);
}

TEST_F(DmInvokeTest, AWholeRunUntilTheResultPage) {
  ASSERT_TRUE(testing::MakeDemoDatabase(db_file_));
  const json puts = json::array({
      {{"put", "ConStr"}, {"value", refdb::ConnectionStringFor(db_file_)}},
      {{"put", "IP"}, {"value", "10.0.0.7"}},
      {{"put", "UserID"}, {"value", kAnna}},
      {{"put", "DocumentID"}, {"value", kHandbook}},
      {{"put", "TestID17"}, {"value", kHandbookTest}},
      {{"put", "TestID"}, {"value", 0}},
  });
  const json perform = {{"call", "TestPerform"}, {"args", {"", "", "", "", 0}}};

  // Each page saves the ticks of the question the page before showed, then asks for the next.
  std::vector<int> shown;
  json steps = json::array({perform});
  json last;
  for (int page = 0; page < 12; ++page) {
    const HostRun run = Page(puts, steps);
    ASSERT_EQ(run.exit_code, 0) << run.response.dump();
    last = run.response["results"].back();
    if (last.value("value", "") == "OK") break;
    const int answer_id = last["args"][4]["value"];
    shown.push_back(answer_id);
    steps = json::array({{{"call", "QuestionSave"}, {"args", {answer_id, "ON2"}}}, perform});
  }
  EXPECT_EQ(shown, (std::vector<int>{4, 5, 6, 7, 8, 9, 10}));
  ASSERT_EQ(last["value"], "OK");
  EXPECT_EQ(last["args"][0]["value"], "document-test-result.asp?docid=20150201000000001&testid=1");
  EXPECT_EQ(last["args"][1], json::parse(R"({"value":"","vt":"text"})"));
  EXPECT_EQ(last["args"][4], json::parse(R"({"value":0,"vt":"int"})"));

  // The result page names the run in its address. Two right before, and answer 2 is
  // question 5's only correct answer: 3 of 10, quota 80.
  json result_puts = puts;
  result_puts.back()["value"] = 1;
  const HostRun result = Page(result_puts, json::array({{{"call", "TestResult"}},
                                                 {{"get", "SumFragen"}},
                                                 {{"get", "SumKorrekt"}},
                                                 {{"get", "TestPassed"}},
                                                 {{"get", "TestFinished"}}}));
  ASSERT_EQ(result.exit_code, 0) << result.response.dump();
  EXPECT_EQ(result.response["results"].back(), json::parse(R"({"value":1,"vt":"int"})"));
  const json& r = result.response["results"];
  EXPECT_EQ(r[6], json::parse(R"({"vt":"empty","args":[]})"));
  EXPECT_EQ(r[7]["value"], 10);
  EXPECT_EQ(r[8]["value"], 3);
  EXPECT_EQ(r[9]["value"], "Nicht bestanden");

  EXPECT_EQ(Scalar("select Finished || '|' || Questions || '|' || AnswersCorrect from "
                   "DocumentTest where TestID = 1"),
            "1|10|3");
  EXPECT_EQ(Scalar("select ContactID || '|' || EventDescription || '|' || SessionAndUser from "
                   "DocumentEvents where EventType = 21"),
            std::string(kAnna) + "|Anna Berg hat den Test abgeschlossen|10.0.0.7");
  EXPECT_EQ(Scalar("select DoneIs from documenttasks where TaskID = '20150301000000101'"), "1");
  EXPECT_EQ(Scalar("select ContactID || '|' || TaskType from documenttasks where DoneIs = 0"),
            std::string(kAnna) + "|5")
      << "the retake task";
  EXPECT_EQ(Scalar("select ContactID || '|' || Finished from DocumentTest where TestID = 3"),
            std::string(kAnna) + "|0")
      << "the retake run";
}

TEST_F(DmInvokeTest, AFailedRunIsRetakenAndPassedWithTestIdZero) {
  ASSERT_TRUE(testing::MakeDemoDatabase(db_file_));
  const json puts = json::array({
      {{"put", "ConStr"}, {"value", refdb::ConnectionStringFor(db_file_)}},
      {{"put", "UserID"}, {"value", kAnna}},
      {{"put", "DocumentID"}, {"value", kHandbook}},
      {{"put", "TestID17"}, {"value", kHandbookTest}},
      {{"put", "TestID"}, {"value", 0}},
  });
  const json perform = {{"call", "TestPerform"}, {"args", {"", "", "", "", 0}}};
  // Pages through the user's run with TestID 0, ticking what tick(k) gives for the k-th
  // question shown; answers the result page's address.
  const auto take = [&](const std::function<std::string(size_t)>& tick) {
    json steps = json::array({perform});
    for (size_t shown = 0; shown < 12; ++shown) {
      const HostRun run = Page(puts, steps);
      EXPECT_EQ(run.exit_code, 0) << run.response.dump();
      const json& last = run.response["results"].back();
      if (last.value("value", "") == "OK") return last["args"][0].value("value", "");
      const int answer_id = last["args"][4]["value"];
      steps = json::array({{{"call", "QuestionSave"}, {"args", {answer_id, tick(shown)}}}, perform});
    }
    return std::string("(no result)");
  };
  // Anna's demo run has three questions answered (two right); ticking nothing fails it.
  EXPECT_EQ(take([](size_t) { return ""; }),
            "document-test-result.asp?docid=20150201000000001&testid=1");
  ASSERT_EQ(Scalar("select count(*) from DocumentTest where ContactID = '" + std::string(kAnna) + "'"), "2");

  // The retake is the newest run: it starts at the first question, and the right ticks pass it.
  const char* right[] = {"ON1", "ON1ON3", "ON1", "ON1", "ON2", "ON3", "ON1", "ON1", "ON1ON3", ""};
  EXPECT_EQ(take([&](size_t k) { return right[k]; }),
            "document-test-result.asp?docid=20150201000000001&testid=3");
  EXPECT_EQ(Scalar("select group_concat(TestID || ':' || Finished || ':' || AnswersCorrect, ' ') from "
                   "(select * from DocumentTest where ContactID = '" + std::string(kAnna) +
                   "' order by TestID)"),
            "1:1:3 3:1:10");
  EXPECT_EQ(Scalar("select count(*) from documenttasks where DoneIs = 0"), "0")
      << "the retake task is done, and a pass makes no new one";
  EXPECT_EQ(Scalar("select count(*) from DocumentEvents where EventType = 21"), "2");
}

}  // namespace
}  // namespace sorrel
