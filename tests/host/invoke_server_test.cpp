// sorrel-host serve in-process: the server on a free port of 127.0.0.1, a demo database,
// real HTTP requests.
#include "host/invoke_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "db/connection.h"
#include "frame/automation_object.h"
#include "frame/env.h"
#include "frame/object_registry.h"
#include "host/invoke_request.h"
#include "host/running_server.h"
#include "quizbox/dm.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// "Sorrel.Test.Slow": a member that runs a statement until it is interrupted, and one that
// holds its request until the test lets it go.
class Gate {
 public:
  // Enter marks the gate as entered and wakes WaitEntered, then blocks until Open. A single
  // condition variable serves both kinds of waiter, so each change uses notify_all. The flags are
  // never reset, so a Gate serves one use only.
  void Enter() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, open_ = false;
};
// Hold reaches the test's gate through this pointer, because the registry builds objects from an
// Env alone. A test sets it before the request and clears it afterwards.
Gate* gate = nullptr;

// The table is built once, on the first call, and shared by every SlowObject. Forever takes one
// argument, the connection string, by value; Hold takes none.
const DispatchTable& SlowInterface() {
  static const DispatchTable table(
      [] {
        InterfaceIdentity id;
        id.progid = "Sorrel.Test.Slow";
        id.interface_id = "{00000000-0000-0000-0000-000000000001}";
        return id;
      }(),
      {MethodRow(1, "Forever", {ByValue("ConStr")}), MethodRow(2, "Hold", {})});
  return table;
}

class SlowObject : public AutomationObject {
 public:
  explicit SlowObject(Env& env) : AutomationObject(SlowInterface()), cn_(env) {
    BindMethod("Forever", [this](Args& args) {
      // The recursive query has no end, and its WHERE x < 0 never matches, so no row ever comes.
      // The call returns only if the server interrupts it, and the test relies on that.
      cn_.SetConnectionString(args[0].AsText());
      cn_.OpenQuery(
          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
          "SELECT x FROM c WHERE x < 0 LIMIT 1", true);
      return Variant::Text("finished");
    });
    // Blocks the worker thread inside the gate until the test opens it, and only then answers
    // "held".
    BindMethod("Hold", [](Args&) {
      gate->Enter();
      return Variant::Text("held");
    });
  }

 private:
  db::Connection cn_;
};

std::unique_ptr<AutomationObject> MakeSlow(Env& env) { return std::make_unique<SlowObject>(env); }

class InvokeServerTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    // Port 0 asks for a free port. The 300 ms limit is the figure the timeout test looks for in
    // its message. The body limit is 1 << 20, which is 1,048,576 bytes.
    signal(SIGPIPE, SIG_IGN);  // the client writes on after the server refused its body
    RegisterWebUtls();
    RegisterDm();
    ObjectRegistry::Instance().Register(SlowInterface(), MakeSlow);
    fs::create_directories(docs_);
    fs::create_directories(database_.dir().File("outside"));
    // docs/link points at the folder outside, so the path tests can try to leave the root through
    // a symbolic link.
    fs::create_directory_symlink(database_.dir().File("outside"), docs_ + "link");
    options_.port = 0;
    options_.threads = 4;
    options_.databases = {database_.file()};
    options_.roots = {docs_};
    options_.time_limit_ms = 300;
    options_.body_limit = 1 << 20;
  }

  httplib::Client Client() {
    httplib::Client client("127.0.0.1", port_);
    // The 20-second read timeout is far above the 300 ms limit, so a 503 comes from the server and
    // not from the client giving up.
    client.set_read_timeout(std::chrono::seconds(20));
    return client;
  }

  // POST /invoke; the status and the answer.
  std::pair<int, json> Invoke(const std::string& body, const std::string& token = "") {
    httplib::Client client = Client();
    if (!token.empty()) client.set_bearer_token_auth(token);
    const httplib::Result result = client.Post("/invoke", body, "application/json");
    // The status is -1 when no answer arrives at all, for example when nobody listens. A body that
    // is not JSON parses, without throwing, to a discarded value.
    if (!result) return {-1, json()};
    return {result->status, json::parse(result->body, nullptr, false)};
  }

  bool Healthy() {
    const httplib::Result result = Client().Get("/health");
    // The body must match exactly, not just the status.
    return result && result->status == 200 && result->body == R"({"status":"ok"})";
  }

  std::string ConStrStep(const std::string& file) {
    // Quotes and escapes the connection string through dump(), so a path with quotes or
    // backslashes stays valid JSON.
    return R"({"put":"ConStr","value":)" + json("Data Source=" + file).dump() + "}";
  }

  std::string GetDocRequest(const std::string& docpath) {
    // There are four steps, so a full success has 4 results. A refusal of GetDoc fails at step
    // index 3 and leaves the 3 results of the puts before it.
    return R"({"progid":"Sorrel.WebUtls","steps":[)" + ConStrStep(database_.file()) +
           R"(,{"put":"userid","value":"20150101000000001"},)"
           R"({"put":"DocumentID","value":"20150201000000003"},)"
           R"({"call":"GetDoc","args":[)" + json(docpath).dump() + R"(,""]}]})";
  }

  // database_ is declared before docs_, because the initializer of docs_ reads it.
  testing::TestDatabase database_{testing::TestDatabase::Content::kDemo};
  std::string docs_ = database_.dir().File("docs/");
};

TEST_F(InvokeServerTest, AnswersAsInvokeDoesAndWritesTheDocument) {
  StartServer();
  EXPECT_TRUE(Healthy());
  const std::string request = GetDocRequest(docs_);
  const auto [status, answer] = Invoke(request);
  ASSERT_EQ(status, 200) << answer.dump();
  EXPECT_FALSE(answer.contains("error")) << answer.dump();
  EXPECT_EQ(answer["results"].size(), 4u);
  EXPECT_FALSE(fs::is_empty(docs_));
  // The same request through the shared runner gives the same answer.
  EXPECT_EQ(host::RunInvokeRequest(request, Env::Default()).response, answer);
}

TEST_F(InvokeServerTest, BadInputGetsAClearErrorAndTheServerGoesOn) {
  StartServer();
  const std::string outside = database_.dir().File("outside/");
  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string description;  // a part of it
  };
  const Case cases[] = {
      {"malformed JSON", R"({"progid": "Sorrel.WebUtls", "steps": [)", 400, "not valid JSON"},
      {"wrong types", R"({"progid": 7, "steps": {}})", 400, "progid"},
      {"a value of no known form", R"({"progid":"Sorrel.WebUtls","steps":[{"put":"userid","value":[1]}]})",
       400, "not a value"},
      {"unknown ProgID", R"({"progid":"No.Such","steps":[]})", 400, "unknown ProgID"},
      {"unknown member", R"({"progid":"Sorrel.WebUtls","steps":[{"get":"Nope"}]})", 400, ""},
      {"a member's own error", R"({"progid":"Sorrel.WebUtls","steps":[{"call":"Info","args":["x"]}]})",
       200, ""},
      {"database not named at start",
       R"({"progid":"UlxQuizbox.dm","steps":[)" + ConStrStep(database_.dir().File("other.db")) + "]}", 403,
       "not one this server was started with"},
      {"connection argument", R"({"progid":"Sorrel.WebUtls","steps":[{"call":"checkout","args":[)" +
                                  json("Data Source=/tmp/x.db").dump() + "," + json(docs_).dump() +
                                  R"(,"20150201000000001","","20150101000000001","","",""]}]})",
       403, "not one this server was started with"},
      {"path outside the roots", GetDocRequest(outside), 403, "outside the folders"},
      {"path through ..", GetDocRequest(docs_ + "../outside/"), 403, "outside the folders"},
      {"path through a link", GetDocRequest(docs_ + "link/"), 403, "outside the folders"},
      {"uploaded file outside", R"({"progid":"Sorrel.WebUtls","steps":[{"call":"FileProperties","args":["/etc/passwd","","","","",""]}]})",
       403, "outside the folders"},
      {"language file outside", R"({"progid":"Sorrel.WebUtls","steps":[{"put":"rhLngFile","value":"/etc/x.lng"}]})",
       403, "outside the folders"},
  };
  for (const Case& c : cases) {
    const auto [status, answer] = Invoke(c.body);
    EXPECT_EQ(status, c.status) << c.what << ": " << answer.dump();
    // Every case, even the member's own error answered with 200, must carry an error object. An
    // empty description matches any text, since find of "" returns 0.
    ASSERT_TRUE(answer.contains("error")) << c.what << ": " << answer.dump();
    EXPECT_NE(answer["error"]["description"].get<std::string>().find(c.description), std::string::npos)
        << c.what << ": " << answer.dump();
    // Checks after each bad request that the server still answers.
    EXPECT_TRUE(Healthy()) << c.what;
  }
  // No case, including the link and the ".." forms, may have written into the outside folder.
  EXPECT_TRUE(fs::is_empty(database_.dir().File("outside")));
  // The refusal came before the member: the step before it ran, the refused one did not.
  const auto [status, answer] = Invoke(GetDocRequest(docs_ + "link/"));
  EXPECT_EQ(answer["error"]["step"], 3);
  EXPECT_EQ(answer["results"].size(), 3u);
}

TEST_F(InvokeServerTest, AHugeBodyIsRefusedUnread) {
  StartServer();
  // The body is 100u << 20, which is 104,857,600 bytes, a hundred times the limit. If the server
  // closes the connection early, the client's write fails, and Invoke gives -1 instead of a signal
  // ending the process.
  const std::string huge(100u << 20, ' ');
  const auto [status, answer] = Invoke(huge);
  // The server may answer before the client has sent everything; either way nothing runs.
  if (status != -1) {
    EXPECT_EQ(status, 413);
    EXPECT_NE(answer["error"]["description"].get<std::string>().find("larger"), std::string::npos);
  }
  EXPECT_TRUE(Healthy());
}

TEST_F(InvokeServerTest, TheTokenGuardsInvokeButNotHealth) {
  options_.token = "s3cret-token";
  StartServer();
  const std::string request = R"({"progid":"Sorrel.WebUtls","steps":[{"get":"ErrMsg"}]})";
  // Requests with no token and with a wrong token both get 401. The health check below needs no
  // token.
  EXPECT_EQ(Invoke(request).first, 401);
  EXPECT_EQ(Invoke(request, "wrong-token!").first, 401);
  EXPECT_EQ(Invoke(request, "s3cret-token").first, 200);
  EXPECT_TRUE(Healthy());
}

TEST_F(InvokeServerTest, ARequestPastItsTimeLimitIsInterruptedAnd503) {
  StartServer();
  const std::string request = R"({"progid":"Sorrel.Test.Slow","steps":[{"call":"Forever","args":[)" +
                              json("Data Source=" + database_.file()).dump() + "]}]}";
  const auto started = std::chrono::steady_clock::now();
  const auto [status, answer] = Invoke(request);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(status, 503) << answer.dump();
  EXPECT_NE(answer["error"]["description"].get<std::string>().find("time limit of 300 ms"), std::string::npos);
  // The 10-second bound only shows the query was stopped. Afterwards an ordinary request must
  // still succeed, so the interrupted worker is free again.
  EXPECT_LT(took, std::chrono::seconds(10));  // interrupted, not run to the end (it never ends)
  EXPECT_TRUE(Healthy());
  EXPECT_EQ(Invoke(GetDocRequest(docs_)).first, 200);
}

TEST_F(InvokeServerTest, StopLetsTheRequestInFlightFinish) {
  Gate held;
  gate = &held;
  // The limit is raised so Hold cannot be cut off by the time limit while the test waits.
  options_.time_limit_ms = 60000;
  StartServer();
  auto in_flight = std::async(std::launch::async, [this] {
    return Invoke(R"({"progid":"Sorrel.Test.Slow","steps":[{"call":"Hold"}]})");
  });
  // Stop begins only once the request is known to be inside Hold, and the gate opens only after
  // that. This proves that a request already running is allowed to finish after BeginStop.
  held.WaitEntered();
  server_->BeginStop();
  held.Open();
  const auto [status, answer] = in_flight.get();
  EXPECT_EQ(status, 200);
  EXPECT_EQ(answer["results"][0]["value"], "held");
  // Waits until the server has fully stopped, so the next request finds no listener.
  server_->running().wait();
  EXPECT_EQ(Invoke("{}").first, -1);  // nobody listens any more
  gate = nullptr;
}

TEST_F(InvokeServerTest, OneAccessLogLinePerRequestWithPasswordsMasked) {
  StartServer();
  Invoke(R"({"progid":"UlxQuizbox.dm","steps":[{"put":"ConStr","value":"Data Source=/x.db;Password=geheim"},{"get":"IP"}]})");
  Invoke(GetDocRequest(docs_));
  Healthy();
  // The log is read after StopServer, once all three requests are done, and the test expects
  // exactly three lines.
  StopServer();
  const std::string log = log_.str();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
  EXPECT_EQ(log.find("geheim"), std::string::npos) << log;
  // The first request is refused with 403 because /x.db is not a started database, yet it is still
  // logged. Its password appears only as ***. Each line names the ProgID and the steps as
  // kind:member separated by commas; /health has "-" for both.
  EXPECT_NE(log.find("POST /invoke UlxQuizbox.dm put:ConStr,get:IP 403 "), std::string::npos) << log;
  EXPECT_NE(log.find("Password=***"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /invoke Sorrel.WebUtls put:ConStr,put:userid,put:DocumentID,call:GetDoc 200 "),
            std::string::npos) << log;
  EXPECT_NE(log.find("GET /health - - 200 "), std::string::npos) << log;
}

}  // namespace
}  // namespace sorrel
