// sorrel-host invoke, end to end: the built program with requests on stdin.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/host_process.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using nlohmann::json;
using testing::HostPath;
using testing::HostRun;

// Each test gets its own fixture, so dir_ is a new temporary folder that testing::InvokeHost
// receives with the raw request text. The exit code shows how far a request got: 0 means every
// step ran, 1 means a member failed, and 2 means the request was refused.
class InvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips the test rather than failing it when no host path is known.
    if (HostPath().empty()) GTEST_SKIP() << "SORREL_HOST is not set";
  }

  HostRun Invoke(const std::string& request) { return testing::InvokeHost(dir_, request); }

  testing::TempDir dir_;
};

// There is one result per step. A put answers {} and a get answers its value with its variant
// type. ErrMsg reads back as empty text when no error has happened yet.
TEST_F(InvokeTest, PropertiesOfTheIssuesExample) {
  const HostRun run = Invoke(
      R"({"progid":"Sorrel.WebUtls","steps":[{"put":"userid","value":"1234567890123456"},)"
      R"({"put":"DocumentID","value":"20150101000000001"},{"get":"ErrMsg"}]})");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.response, json::parse(R"({"results":[{},{},{"value":"","vt":"text"}]})"));
}

TEST_F(InvokeTest, CallsGiveValueAndArguments) {
  // The ProgID and member names match in any case ("sorrel.webutls", "constr", "lng"). A member
  // may also be named by number: get 307 reads back what was put into ErrMsg.
  const HostRun run = Invoke(R"({"progid":"sorrel.webutls","steps":[
      {"put":"ConStr","value":"Data Source=/no/such/folder/x.db"},
      {"get":"constr"},
      {"call":"Info","args":[1]},
      {"call":315,"args":["3"]},
      {"call":"Info","args":[2]},
      {"put":"ErrMsg","value":{"date":"2015-02-04T09:05:03.007"}},
      {"get":307},
      {"put":"ErrMsg"},
      {"get":"ErrMsg"},
      {"put":"ErrMsg","value":null},
      {"get":"ErrMsg"}]})");
  ASSERT_EQ(run.exit_code, 0) << run.response.dump();
  const json& r = run.response["results"];
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[1]["value"], "Data Source=/no/such/folder/x.db");
  // Info(1) answers the host's resolved path, so the test resolves it with realpath before
  // comparing.
  char host[PATH_MAX];
  ASSERT_NE(realpath(HostPath().c_str(), host), nullptr);
  // A call's result also carries "args", which echoes each argument with its variant type.
  EXPECT_EQ(r[2], json({{"value", host}, {"vt", "text"}, {"args", {{{"value", 1}, {"vt", "int"}}}}}));
  // The call answers no value (vt "empty"), yet its argument is still echoed, and "3" stays text.
  EXPECT_EQ(r[3], json::parse(R"({"vt":"empty","args":[{"value":"3","vt":"text"}]})"));
  // Only the length of Info(2)'s answer is fixed, so only that is checked.
  EXPECT_EQ(r[4]["value"].get<std::string>().size(), 8u);
  // A {"date": ...} value becomes a date variant and reads back in the same text, milliseconds
  // included.
  EXPECT_EQ(r[6], json::parse(R"({"value":"2015-02-04T09:05:03.007","vt":"date"})"));
  // A put without "value" stores empty, and empty is written with no "value" key. A JSON null is a
  // distinct null variant.
  EXPECT_EQ(r[8], json::parse(R"({"vt":"empty"})"));
  EXPECT_EQ(r[10], json::parse(R"({"value":null,"vt":"null"})"));
}

TEST_F(InvokeTest, MemberErrorStopsTheRequestAfterTheResultsBeforeIt) {
  // Step 1 passes "eins" where Info takes a number. The results keep only step 0, and step 2 never
  // runs.
  const HostRun run = Invoke(R"({"progid":"Sorrel.WebUtls","steps":[
      {"put":"userid","value":"x"},{"call":"Info","args":["eins"]},{"get":"userid"}]})");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.response["results"], json::parse("[{}]"));
  const json& error = run.response["error"];
  // The step is counted from zero.
  EXPECT_EQ(error["step"], 1);
  EXPECT_EQ(error["hresult"], "0x8000FFFF");
  EXPECT_EQ(error["source"], "Sorrel.WebUtls");
  EXPECT_NE(error["description"].get<std::string>().find("String"), std::string::npos);

  // The second ProgID fails in the same way when it is called before any ConStr put.
  const HostRun dm = Invoke(R"({"progid":"UlxQuizbox.dm","steps":[{"call":"zuka","args":[1]}]})");
  EXPECT_EQ(dm.exit_code, 1);
  EXPECT_EQ(dm.response["error"]["hresult"], "0x8000FFFF") << "no ConStr yet";
  EXPECT_EQ(dm.response["error"]["source"], "UlxQuizbox.dm");
}

TEST_F(InvokeTest, LanguageMembersReadTheDemoLanguageFile) {
  const std::string db = dir_.File("demo.db");
  ASSERT_TRUE(testing::MakeDemoDatabase(db));
  const std::string lng = dir_.File("ger.lng");
  const HostRun run = Invoke(R"({"progid":"Sorrel.WebUtls","steps":[
      {"get":"rhLngFile"},
      {"put":"rhLngFile","value":")" + lng + R"("},
      {"get":304},
      {"call":"Lng","args":["Lists","Approver1","Approver 1"]},
      {"call":"lng","args":["Captions","Welcome",""]},
      {"call":305,"args":["Lists","NoSuchKey","Default text"]}]})");
  ASSERT_EQ(run.exit_code, 0) << run.response.dump();
  const json& r = run.response["results"];
  // Before the put, rhLngFile reports that the file is missing, with an empty path after the
  // colon.
  EXPECT_EQ(r[0], json::parse(R"({"value":"Lng File does not exist: ","vt":"text"})"));
  EXPECT_EQ(r[2], json::parse(R"({"vt":"empty"})"));
  // Lng takes section, key and default. It answers the file's text when the key is there and the
  // default when it is not.
  EXPECT_EQ(r[3]["value"], "Genehmiger 1");
  EXPECT_EQ(r[4]["value"], "Willkommen bei %:Company:");
  EXPECT_EQ(r[5]["value"], "Default text");
}

TEST_F(InvokeTest, BadRequestsGetAClearErrorAndExitTwo) {
  const struct {
    const char* request;
    const char* says;
  } cases[] = {
      {"{not json", "not valid JSON"},
      {"", "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"steps":[]})", "progid"},
      {R"({"progid":"Sorrel.WebUtls"})", "steps"},
      {R"({"progid":"Sorrel.WebUtls","steps":{}})", "steps"},
      {R"({"progid":"No.Such","steps":[]})", "unknown ProgID"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"get":"userid","put":"userid"}]})", "exactly one"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"get":1.5}]})", "dispid"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"put":"userid","value":[1]}]})", "not a value"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"put":"userid","value":{"date":"4.2.2015"}}]})",
       "not a date"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"call":"Info","args":1}]})", "args"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"call":"NoSuch"}]})", "NoSuch"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"call":999}]})", "999"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"call":"Info","args":[1,2]}]})", "argument"},
      {R"({"progid":"Sorrel.WebUtls","steps":[{"get":"ip"}]})", "ip"},
  };
  for (const auto& c : cases) {
    const HostRun run = Invoke(c.request);
    EXPECT_EQ(run.exit_code, 2) << c.request;
    ASSERT_TRUE(run.response.is_object()) << c.request;
    // value() yields "" when description is missing, so the find below fails instead of throwing.
    const std::string description = run.response["error"].value("description", "");
    EXPECT_NE(description.find(c.says), std::string::npos) << c.request << " -> " << description;
  }
}

// Recursive code (reading values, printing them into error texts) must never meet a nesting
// deep enough to exhaust the stack: deep requests are refused while they are parsed.
TEST_F(InvokeTest, DeepNestingIsRefusedWithoutACrash) {
  // depth 2 with "[" and "]" gives "[[]]". The object form gives {"a":{"a":}}, which lacks its
  // innermost value. The refusal must therefore come from the depth check while parsing, before
  // the parser reaches the syntax error.
  const auto nested = [](const std::string& open, const std::string& close, int depth) {
    std::string value;
    for (int i = 0; i < depth; ++i) value += open;
    for (int i = 0; i < depth; ++i) value += close;
    return R"({"progid":"Sorrel.WebUtls","steps":[{"put":"ErrMsg","value":)" + value + "}]}";
  };
  const struct {
    std::string request;
    const char* says;
  } cases[] = {
      {nested("[", "]", 100000), "nests deeper"},
      {nested(R"({"a":)", "}", 100000), "nests deeper"},
      {nested("[", "]", 40), "not a value"},  // deep, yet within the limit
  };
  for (const auto& c : cases) {
    const HostRun run = Invoke(c.request);
    // Only 80 characters of a 100000-level request go into a failure message.
    EXPECT_EQ(run.exit_code, 2) << c.request.substr(0, 80);
    ASSERT_TRUE(run.response.is_object()) << c.request.substr(0, 80);
    const std::string description = run.response["error"].value("description", "");
    EXPECT_NE(description.find(c.says), std::string::npos) << description.substr(0, 200);
  }
}

}  // namespace
}  // namespace sorrel
