// serve in browser mode, in-process: requests as a front server on 127.0.0.1 sends them,
// naming the logged-in user; the demo database. What a browser may not choose: who it is,
// where it is, and which workflow step it may take.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <future>
#include <sstream>

#include "frame/env.h"
#include "host/invoke_request.h"
#include "host/invoke_server.h"
#include "quizbox/dm.h"
#include "host/running_server.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Ids as the demo database holds them. The requests below name users by login, and these ids are
// what the rows written for those logins must carry.
constexpr const char* kAnna = "20150101000000001";  // creator
constexpr const char* kBen = "20150101000000002";   // approver 1 of the plans
constexpr const char* kDora = "20150101000000004";  // approver 2 of the plans
constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kManual = "20150201000000003";
constexpr const char* kHygienePlan = "20150201000000006";

// SetUp only fills options_, so a test may change them before it calls StartServer. The server's
// port_ and log_ are used afterwards.
class BrowserModeTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    // Both ProgIDs are registered because requests name Sorrel.WebUtls as well as UlxQuizbox.dm.
    RegisterWebUtls();
    RegisterDm();
    fs::create_directories(docs_);
    // Port 0 leaves the choice of port to the server. Requests then connect to port_.
    options_.port = 0;
    options_.threads = 4;
    // Only the test database and docs_ are named, so every ConStr and folder in the requests must
    // point at these.
    options_.databases = {database_.file()};
    options_.roots = {docs_};
    // In browser mode, X-Remote-User counts only on requests from a trusted proxy. The test client
    // connects from 127.0.0.1.
    options_.identity.mode = host::IdentityMode::kBrowser;
    options_.identity.trusted_proxies = {"127.0.0.1"};
  }

  // POST /invoke as the front server sends it for `login` ("" names nobody).
  std::pair<int, json> Invoke(const std::string& login, const json& steps, const std::string& progid = "Sorrel.WebUtls") {
    // A new client per call, so each request is made on its own.
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(20));
    httplib::Headers headers = {{"X-Forwarded-For", "203.0.113.9, 192.0.2.7"}};
    // With no login the header is left out entirely, which the server must answer with 401.
    if (!login.empty()) headers.emplace("X-Remote-User", login);
    const json body = {{"progid", progid}, {"steps", steps}};
    const httplib::Result result = client.Post("/invoke", headers, body.dump(), "application/json");
    // -1 marks a request that got no HTTP answer. A body that is not JSON parses to a discarded
    // value instead of throwing.
    if (!result) return {-1, json()};
    return {result->status, json::parse(result->body, nullptr, false)};
  }

  // A page: the database and the document, then `calls`; userid and ip only as `extra` says.
  json Steps(const std::string& document, std::vector<json> calls, std::vector<json> extra = {}) {
    // ConStr and DocumentID come first, then extra, then the calls, so a forged userid or ip is in
    // place before any member runs.
    json steps = {{{"put", "ConStr"}, {"value", database_.connection_string()}},
                  {{"put", "DocumentID"}, {"value", document}}};
    for (json& step : extra) steps.push_back(std::move(step));
    for (json& step : calls) steps.push_back(std::move(step));
    return steps;
  }
  static json Call(const std::string& member, json args = json::array()) {
    return {{"call", member}, {"args", std::move(args)}};
  }
  static json Put(const std::string& property, json value) { return {{"put", property}, {"value", std::move(value)}}; }
  // All four approval arguments are zero or empty. Nothing in them names a user, so any refusal
  // comes from the step rule.
  static json Approval(const std::string& member) { return Call(member, {0, 0, 0, ""}); }

  // Counts events over all documents. Comparing the count before and after shows that a refused
  // request wrote nothing.
  std::string Events() { return database_.Scalar("select count(*) from DocumentEvents"); }

  testing::TestDatabase database_{testing::TestDatabase::Content::kDemo};
  std::string docs_ = database_.dir().File("docs/");
};

TEST_F(BrowserModeTest, RefusesCallersTheFrontServerDoesNotVouchForBeforeAnyMemberRuns) {
  // carla becomes a login the database knows but whose contact is inactive.
  database_.Exec("update Contacts set Active = 0 where Login = 'carla'");
  StartServer();
  const json view = Steps(kManual, {Call("GetDoc", {docs_, ""})});
  const std::string events = Events();
  // No login gives 401; an unknown login and an inactive one both give 403.
  EXPECT_EQ(Invoke("", view).first, 401);
  EXPECT_EQ(Invoke("nobody", view).first, 403);
  EXPECT_EQ(Invoke("carla", view).first, 403);
  StopServer();

  options_.identity.trusted_proxies = {"10.1.2.3"};  // the front server is elsewhere
  StartServer();
  const auto [status, answer] = Invoke("anna", view);
  EXPECT_EQ(status, 403);
  EXPECT_NE(answer.dump().find("not a trusted proxy"), std::string::npos) << answer.dump();
  // None of the refused requests ran GetDoc: there is no new event and no file in docs_.
  EXPECT_EQ(Events(), events);
  EXPECT_TRUE(fs::is_empty(docs_));
}

TEST_F(BrowserModeTest, TheEventRecordsTheCallerAndTheClientAddressWhateverTheRequestWrote) {
  StartServer();
  // Without userid and ip, and with ip written by the request: the caller's, from the proxy.
  for (const std::vector<json>& extra : {std::vector<json>{}, {Put("userid", ""), Put("ip", "6.6.6.6")},
                                         {Put("userid", kAnna), Put("ip", "6.6.6.6")}}) {
    // The login is sent as ANNA, yet the check below counts these events under kAnna, so the login
    // is matched without regard to case.
    const auto [status, answer] = Invoke("ANNA", Steps(kManual, {Call("GetDoc", {docs_, ""})}, extra));
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_FALSE(answer.contains("error")) << answer.dump();
  }
  EXPECT_EQ(database_.Scalar("select count(*) from DocumentEvents where EventType = 7 and ContactID = '" +
                             std::string(kAnna) + "' and Host = '192.0.2.7'"), "3");
  EXPECT_EQ(database_.Scalar("select count(*) from DocumentEvents where Host = '6.6.6.6'"), "0");

  // Another user's id, as a property or as an argument: refused, nothing recorded.
  const std::string events = Events();
  // A userid naming another user is refused, not overwritten.
  const auto [status, answer] = Invoke("anna", Steps(kManual, {Call("GetDoc", {docs_, ""})}, {Put("userid", kBen)}));
  EXPECT_EQ(status, 403);
  EXPECT_NE(answer["error"]["description"].get<std::string>().find("names the user"), std::string::npos);
  // Here kBen is passed as GetThumbnail's fifth argument, and that is refused too.
  EXPECT_EQ(Invoke("anna", Steps(kManual, {Call("GetThumbnail", {database_.connection_string(), docs_, kManual,
                                                                 "", kBen, "", ""})})).first, 403);
  // The rule covers the other ProgID as well: putting kBen as UserID on UlxQuizbox.dm is refused.
  EXPECT_EQ(Invoke("anna", {Put("ConStr", database_.connection_string()), Put("UserID", kBen),
                            Call("TestResult")}, "UlxQuizbox.dm").first, 403);
  EXPECT_EQ(Events(), events);
  // The access log names who the front server logged in (its lines are whole once the server stopped).
  StopServer();
  // The log line carries the login as the front server sent it, in lower case here.
  EXPECT_NE(log_.str().find(" anna POST /invoke Sorrel.WebUtls "), std::string::npos) << log_.str();
}

TEST_F(BrowserModeTest, OnlyTheUserHoldingTheCheckOutChecksIn) {
  StartServer();
  const std::string conn = database_.connection_string();
  // A contact-id argument naming someone else is refused; an empty one is the caller's.
  EXPECT_EQ(Invoke("anna", Steps(kHandbook, {Call("checkout", {conn, docs_, kHandbook, "", kBen, "", "", ""})})).first, 403);
  // An empty contact-id argument is filled with the caller, so CheckedOutBy becomes kAnna.
  const auto [status, answer] = Invoke("anna", Steps(kHandbook, {Call("checkout", {conn, docs_, kHandbook, "", "", "", "", ""})}));
  ASSERT_EQ(status, 200) << answer.dump();
  EXPECT_EQ(database_.Scalar("select CheckedOutBy from Documents where DocumentID = '" + std::string(kHandbook) + "'"), kAnna);
  // The checked-out copy is named from the title with the document id in brackets, inside docs_.
  const std::string file = docs_ + "Quality_handbook[" + kHandbook + "].txt";
  ASSERT_TRUE(fs::exists(file));

  // Every browser shares serve's workstation: the member alone would let Ben in.
  EXPECT_EQ(Invoke("ben", Steps(kHandbook, {Call("checkout", {conn, docs_, kHandbook, "", "", "", "", ""})})).first, 403);
  // The checkin names that same file; ben's refused attempt must leave it in place.
  const json checkin = Call("checkin", {conn, kHandbook, file, "", "", "", "", ""});
  const auto [ben_status, ben_answer] = Invoke("ben", Steps(kHandbook, {checkin}));
  EXPECT_EQ(ben_status, 403);
  EXPECT_NE(ben_answer.dump().find("only the user who checked the document out"), std::string::npos);
  EXPECT_TRUE(fs::exists(file));

  const auto [anna_status, anna_answer] = Invoke("anna", Steps(kHandbook, {checkin}));
  ASSERT_EQ(anna_status, 200) << anna_answer.dump();
  // Checkin answers 0 and writes exactly one type 16 event for kAnna.
  EXPECT_EQ(anna_answer["results"].back()["value"], 0) << anna_answer.dump();
  EXPECT_EQ(database_.Scalar("select count(*) from DocumentEvents where EventType = 16 and ContactID = '" +
                             std::string(kAnna) + "'"), "1");
}

TEST_F(BrowserModeTest, OnlyTheApproverOfTheCurrentStepApprovesOrRejects) {
  StartServer();
  // Counts only a 403 as refused.
  const auto refused = [&](const std::string& login, const char* member) {
    return Invoke(login, Steps(kHygienePlan, {Approval(member)})).first == 403;
  };
  // Status 200, approver 1 is Ben. Anna (the creator) may neither approve nor reject; a forged
  // userid does not make her Ben.
  EXPECT_TRUE(refused("anna", "docApprove"));
  EXPECT_TRUE(refused("anna", "docReject"));
  // A userid put as kBen does not make anna the approver; the request is refused as a whole.
  EXPECT_EQ(Invoke("anna", Steps(kHygienePlan, {Approval("docApprove")}, {Put("userid", kBen)})).first, 403);
  EXPECT_TRUE(refused("ben", "docApprove2"));
  EXPECT_TRUE(refused("ben", "docMultiApprove"));
  EXPECT_TRUE(refused("dora", "docApprove2"));  // not her step yet
  // None of the refused calls moved the status.
  EXPECT_EQ(database_.Scalar("select Status from Documents where DocumentID = '" + std::string(kHygienePlan) + "'"), "200");

  const auto approves = [&](const std::string& login, const char* member) {
    const auto [status, answer] = Invoke(login, Steps(kHygienePlan, {Approval(member)}));
    EXPECT_EQ(status, 200) << login << " " << member << ": " << answer.dump();
    // Also expects 200, and returns whether the member answered 1.
    return answer["results"].back()["value"] == 1;
  };
  EXPECT_TRUE(approves("ben", "docApprove"));
  // Once ben has approved, his step is closed to him.
  EXPECT_TRUE(refused("ben", "docApprove"));  // done with his step
  EXPECT_TRUE(refused("gustav", "docApprove"));  // the extended approvers' step, not approver 1's
  EXPECT_TRUE(approves("frieda", "docMultiApprove"));
  EXPECT_TRUE(refused("frieda", "docMultiApprove"));
  EXPECT_TRUE(approves("gustav", "docMultiApprove"));
  // The two extended approvals take the status from 200 to 400.
  EXPECT_EQ(database_.Scalar("select Status from Documents where DocumentID = '" + std::string(kHygienePlan) + "'"), "400");
  EXPECT_TRUE(refused("emil", "docApprove3"));  // approver 2 comes first
  EXPECT_TRUE(approves("dora", "docApprove2"));
  EXPECT_TRUE(refused("dora", "docApprove3"));
  EXPECT_TRUE(approves("emil", "docApprove3"));
  // docApprove2 must have written exactly one type 45 event, under kDora.
  EXPECT_EQ(database_.Scalar("select count(*) from DocumentEvents where DocumentID = '" + std::string(kHygienePlan) +
                             "' and EventType = 45 and ContactID = '" + kDora + "'"), "1");
}

TEST_F(BrowserModeTest, MembersWithoutAPageRuleAreRefused) {
  StartServer();
  // FileProperties has no page rule, so browser mode refuses it whatever its arguments.
  const auto [status, answer] = Invoke("anna", Steps(kManual, {Call("FileProperties", {docs_ + "x", "", "", "", "", ""})}));
  EXPECT_EQ(status, 403);
  EXPECT_NE(answer.dump().find("not open to browsers"), std::string::npos) << answer.dump();
  // zuka on UlxQuizbox.dm is refused the same way.
  EXPECT_EQ(Invoke("anna", {Put("ConStr", database_.connection_string()), Call("zuka", {0})}, "UlxQuizbox.dm").first, 403);
}

TEST_F(BrowserModeTest, UploadsNeedTheCallerAndKeepTheirNameInTheUploadFolder) {
  const std::string uploads = docs_ + "uploads";
  fs::create_directories(uploads);
  // Uploads must land in this folder, whatever path the requested name implies.
  options_.upload_folder = uploads;
  StartServer();
  const auto post = [&](const std::string& login, const std::string& name) {
    httplib::Client client("127.0.0.1", port_);
    httplib::Headers headers;
    if (!login.empty()) headers.emplace("X-Remote-User", login);
    // The name is encoded into the query, so brackets and spaces reach the server intact.
    return client.Post("/upload?name=" + httplib::detail::encode_query_param(name), headers, "new content", "text/plain");
  };
  EXPECT_EQ(post("", "plan[1].txt")->status, 401);
  // A name with ".." and an empty name are both answered with 400.
  EXPECT_EQ(post("anna", "../plan.txt")->status, 400);
  EXPECT_EQ(post("anna", "")->status, 400);
  const httplib::Result first = post("anna", "plan [1].txt");
  // Two uploads with the same name must get different paths, each ending in "_" plus the name as
  // given.
  const httplib::Result second = post("anna", "plan [1].txt");
  ASSERT_EQ(first->status, 200) << first->body;
  const std::string path = json::parse(first->body)["path"];
  EXPECT_NE(path, json::parse(second->body)["path"].get<std::string>());
  // The file lands directly in the upload folder, not below it.
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(uploads));
  EXPECT_TRUE(path.ends_with("_plan [1].txt")) << path;
  EXPECT_EQ(testing::ReadFileBytes(path), "new content");
}

TEST(ServeStart, APageServerListeningBeyondLoopbackNeedsAToken) {
  testing::TestDatabase database;
  host::ServeOptions options;
  options.databases = {database.file()};
  options.host = "0.0.0.0";
  std::ostringstream log;
  EXPECT_THROW(host::InvokeServer(options, Env::Default(), log), std::runtime_error);
  options.token = "secret";
  EXPECT_NO_THROW(host::InvokeServer(options, Env::Default(), log));
}

// A NUL in the address (or any text) would cut the event's statement and lose the row while
// the document is still written: the request is refused before anything runs.
TEST(EventValues, ANulIsRefusedAtTheBoundaryAndNothingIsWritten) {
  // Registered here because this test runs the request directly, with no server.
  RegisterWebUtls();
  testing::TestDatabase database(testing::TestDatabase::Content::kDemo);
  const std::string docs = database.dir().File("docs/");
  fs::create_directories(docs);
  const std::string events = database.Scalar("select count(*) from DocumentEvents");
  // The ip value holds a NUL at index 8. The explicit length 13 keeps "evil" after it in the
  // string.
  const json request = {{"progid", "Sorrel.WebUtls"},
                        {"steps", {{{"put", "ConStr"}, {"value", database.connection_string()}},
                                   {{"put", "userid"}, {"value", kAnna}},
                                   {{"put", "ip"}, {"value", std::string("10.0.0.7\0evil", 13)}},
                                   {{"put", "DocumentID"}, {"value", kManual}},
                                   {{"call", "GetDoc"}, {"args", {docs, ""}}}}}};
  // Called directly with the database's env, so the refusal comes from request handling, not from
  // the HTTP layer.
  const host::InvokeOutcome outcome = host::RunInvokeRequest(request.dump(), database.env());
  EXPECT_EQ(outcome.status, host::InvokeStatus::kBadRequest);
  EXPECT_NE(outcome.response["error"]["description"].get<std::string>().find("NUL"), std::string::npos);
  // GetDoc never ran: docs_ stays empty and the event count is unchanged.
  EXPECT_TRUE(fs::is_empty(docs));
  EXPECT_EQ(database.Scalar("select count(*) from DocumentEvents"), events);
}

}  // namespace
}  // namespace sorrel
