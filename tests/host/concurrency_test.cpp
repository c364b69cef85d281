// Many pages at once against one database. N clients, each a loop of requests for a bounded
// time, mix check-out and check-in of a document of their own and of shared documents,
// GetDoc and a document test, each client as a user and workstation of its own. Afterwards
// every event, check-in and test row is counted against what the clients were told, each
// stored content is compared with its hash, and the database's integrity is checked.
//
// SORREL_CONCURRENCY_CLIENTS and SORREL_CONCURRENCY_SECONDS set the load (8 clients for 5 s
// by default; scripts/concurrency.sh runs a longer one). With SORREL_TEST_POSTGRES the
// database is a PostgreSQL database of the test cluster (support/pg_test_cluster.h): the
// invoke processes are then as many hosts on one database server. Requests travel through one
// function, SendRequest: once as a sorrel-host invoke process each, once as HTTP requests to
// one `serve` in this process, whose thread pool runs the clients' requests side by side.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codecs/file_hash.h"
#include "codecs/zt_simple_dec.h"
#include "codecs/zt_zip.h"
#include "db/connection.h"
#include "frame/env.h"
#include "host/invoke_server.h"
#include "quizbox/dm.h"
#include "support/fake_env.h"
#include "support/host_process.h"
#include "support/pg_test_cluster.h"
#include "support/temp_dir.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

using nlohmann::json;
using testing::HostRun;
using testing::TempDir;
using Clock = std::chrono::steady_clock;

constexpr const char* kPolicy = "20150201000000002";    // published, no draft
constexpr const char* kHandbook = "20150201000000001";  // shared, with a draft and a test
constexpr const char* kManual = "20150201000000003";    // shared
constexpr const char* kHandbookTest = "20150301000000001";
const std::vector<std::string> kShared = {kHandbook, kManual};

// Sends one request as a page does and answers the response. The client's own folder holds
// what the transport needs.
using SendRequest = std::function<HostRun(const TempDir& folder, const json& request)>;

HostRun InvokeProcess(const TempDir& folder, const json& request) {
  return testing::InvokeHost(folder, request.dump());
}

// One POST /invoke to the server on the port, answered as `invoke` would exit.
HostRun PostInvoke(int port, const json& request) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(60));
  const httplib::Result result = client.Post("/invoke", request.dump(), "application/json");
  HostRun run;
  if (!result) return run;
  run.response = json::parse(result->body, nullptr, false);
  if (result->status == 200) {
    run.exit_code = run.response.is_object() && run.response.contains("error") ? 1 : 0;
  } else {
    run.exit_code = result->status == 400 ? 2 : result->status;
  }
  return run;
}

// One `sorrel-host serve` process on a free port: a host of its own beside the others on
// the clients' database. Stopped (SIGTERM) with the object.
// Makes the calling (child) process a host of its own, as far as the objects can tell: its
// own host name, and its own /dev/shm, so that it does not share the machine's last
// time-stamp id with the other host (two machines whose clocks agree draw the same ids, and
// only the database's keys keep them apart). Needs root (CI runs as root); elsewhere the
// hosts stay processes of one machine. Returns false when root could not make it.
bool BecomeHost(const std::string& host_name) {
  if (geteuid() != 0) return true;
  return unshare(CLONE_NEWUTS | CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         sethostname(host_name.data(), host_name.size()) == 0 &&
         mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777") == 0;
}

class ServeProcess {
 public:
  ServeProcess(const std::vector<std::string>& databases, int threads, const TempDir& dir,
               const std::string& host_name) {
    std::vector<std::string> args = {testing::HostPath(), "serve", "--port", "0", "--threads",
                                     std::to_string(threads), "--root",
                                     std::filesystem::temp_directory_path().string(),
                                     "--access-log", dir.File("access.log")};
    for (const std::string& database : databases) {
      args.push_back("--database");
      args.push_back(database);
    }
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      if (!BecomeHost(host_name)) _exit(126);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // "sorrel-host: serving on http://127.0.0.1:PORT/"; nothing else goes to stdout.
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~ServeProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }
  // Ends the host at once, whatever it is doing (a crash, a pulled plug).
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// One sorrel-host serve in this process, on a free port, for the clients' database and their
// folders; each request a POST /invoke, answered as `invoke` would exit.
class InProcessServer {
 public:
  InProcessServer(const std::vector<std::string>& databases, int threads) {
    RegisterWebUtls();
    RegisterDm();
    host::ServeOptions options;
    options.port = 0;
    options.threads = threads;
    options.databases = databases;
    options.roots = {std::filesystem::temp_directory_path().string()};
    server_ = std::make_unique<host::InvokeServer>(options, Env::Default(), access_log_);
    port_ = server_->Bind();
    running_ = std::async(std::launch::async, [this] { server_->Run(); });
  }
  ~InProcessServer() {
    server_->Stop();
    running_.wait();
  }

  HostRun Send(const json& request) const { return PostInvoke(port_, request); }

 private:
  std::ostringstream access_log_;
  std::unique_ptr<host::InvokeServer> server_;
  int port_ = 0;
  std::future<void> running_;
};

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

std::string Numbered(const char* prefix14, int n) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", n);
  return prefix14 + std::string(digits);
}

// What one client was told.
struct Told {
  int requests = 0;
  int views = 0;
  int checkouts = 0;          // accepted: each records event 9
  int refused_checkouts = 0;  // another workstation held the document
  int checkins = 0;           // answered as stored: each records event 8
  int test_results = 0;       // "OK": each stores a (failed) result, event 21 and a retake
  std::vector<std::string> failures;                   // requests that failed, and why
  std::map<std::string, std::vector<std::string>> stored;  // document -> contents, in order
};

class Client {
 public:
  Client(int index, const std::string& database_connection, SendRequest send)
      : index_(index),
        user_(Numbered("20160101000000", index)),
        own_document_(Numbered("20160201000000", index)),
        connection_(database_connection + ";Workstation ID=ws" + std::to_string(index)),
        send_(std::move(send)),
        random_(static_cast<unsigned>(index) + 1) {}

  const std::string& user() const { return user_; }
  const std::string& own_document() const { return own_document_; }
  const Told& told() const { return told_; }
  // The lines of the client's debug logs that report a failure the pages were not told of.
  std::string LoggedFailures() const {
    std::string lines;
    for (const char* log : {"quizbox.log", "ulxdebug64.log"}) {
      std::string text;
      try {
        text = testing::ReadFileBytes(folder_.File(log));
      } catch (const std::exception&) {
        continue;
      }
      for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        if (line.find("locked") != std::string::npos || line.find("TdmData.") != std::string::npos ||
            line.find("TQuizbox.") != std::string::npos) {
          lines += line + "\n";
        }
      }
    }
    return lines;
  }

  void RunUntil(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      switch (random_() % 4) {
        case 0: View(kShared[random_() % kShared.size()]); break;
        case 1: Edit(own_document_); break;
        case 2: Edit(kShared[random_() % kShared.size()]); break;
        default: TestStep(); break;
      }
    }
  }

 private:
  static json Put(const char* property, json value) { return {{"put", property}, {"value", value}}; }
  static json Call(const char* member, json args) { return {{"call", member}, {"args", args}}; }

  // The results of the calls, or null when the request failed (recorded).
  json Page(const char* progid, json steps, size_t puts) {
    ++told_.requests;
    const HostRun run = send_(folder_, {{"progid", progid}, {"steps", steps}});
    if (run.exit_code != 0 || run.response.is_discarded() || run.response.contains("error")) {
      told_.failures.push_back(run.response.is_discarded() ? "no JSON" : run.response.dump());
      return nullptr;
    }
    json results = run.response["results"];
    results.erase(results.begin(), results.begin() + static_cast<long>(puts));
    return results;
  }
  json WebPage(const std::string& document, std::vector<json> calls) {
    json steps = {Put("ConStr", connection_), Put("userid", user_), Put("ip", "10.0.0.7"),
                  Put("DocumentID", document)};
    for (json& call : calls) steps.push_back(std::move(call));
    return Page("Sorrel.WebUtls", steps, 4);
  }

  void View(const std::string& document) {
    if (!WebPage(document, {Call("GetDoc", {folder_.path(), ""})}).is_null()) ++told_.views;
  }

  void Edit(const std::string& document) {
    const json out = WebPage(document, {Call("checkout", {connection_, folder_.path(), document, "",
                                                          user_, "10.0.0.7", "", ""})});
    if (out.is_null()) return;
    const std::string refusal = out[0]["args"][7]["value"];
    if (!refusal.empty()) {
      ++told_.refused_checkouts;
      if (refusal.rfind("Checked out by other workstation: ", 0) != 0) told_.failures.push_back(refusal);
      return;
    }
    ++told_.checkouts;
    const std::string path = SimpleDecrypt(out[0]["value"].get<std::string>(), kSystemCipherKey);
    std::string content = "client " + std::to_string(index_) + " edit " + std::to_string(++edits_) + "\n";
    content += std::string(random_() % 20000, static_cast<char>('a' + edits_ % 26));
    testing::WriteFileBytes(path, content);
    const json in = WebPage(document, {Call("checkin", {connection_, document, path, user_, "",
                                                        "10.0.0.7", "", ""})});
    if (in.is_null()) return;
    const std::string error = in[0]["args"][7]["value"];
    if (in[0]["value"] != 0 || !error.empty()) {
      told_.failures.push_back("checkin " + document + ": " + error);
      return;
    }
    ++told_.checkins;
    told_.stored[document].push_back(content);
  }

  // One page of the document test: the ticks of the question shown before (none: every run
  // fails), then the next question or the result.
  void TestStep() {
    json steps = {Put("ConStr", connection_), Put("UserID", user_), Put("DocumentID", kHandbook),
                  Put("TestID17", kHandbookTest), Put("TestID", 0)};
    if (answer_id_ > 0) steps.push_back(Call("QuestionSave", {answer_id_, ""}));
    steps.push_back(Call("TestPerform", {"", "", "", "", 0}));
    const json out = Page("UlxQuizbox.dm", steps, 5);
    if (out.is_null()) return;
    const json& perform = out.back();
    if (perform.value("value", "") == "OK") {
      ++told_.test_results;
      answer_id_ = 0;
    } else {
      answer_id_ = perform["args"][4]["value"];
    }
  }

  int index_;
  std::string user_;
  std::string own_document_;
  std::string connection_;
  SendRequest send_;
  std::minstd_rand random_;
  TempDir folder_;
  Told told_;
  int edits_ = 0;
  int answer_id_ = 0;
};

class ConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::HostPath().empty()) GTEST_SKIP() << "SORREL_HOST is not set";
    if (testing::TestsUsePostgres()) {
      pg_ = std::make_unique<testing::PgTestDatabase>("sorrel_demo");
      connection_ = pg_->connection_string();
    } else {
      ASSERT_TRUE(testing::MakeDemoDatabase(database_));
      connection_ = "Data Source=" + database_;
    }
    cn_.SetConnectionString(connection_);
  }
  // What serve allows: the file, or each client's connection string (named whole).
  std::vector<std::string> ServedDatabases() const {
    if (!pg_) return {database_};
    std::vector<std::string> databases;
    for (int i = 0; i < Clients(); ++i) databases.push_back(connection_ + ";Workstation ID=ws" + std::to_string(i));
    return databases;
  }

  // Runs the clients through `send` for the configured time, then counts every row.
  void RunLoad(const SendRequest& send, const char* transport);
  static int Clients() { return EnvInt("SORREL_CONCURRENCY_CLIENTS", 8); }

  std::string Scalar(const std::string& sql) {
    auto row = cn_.OpenQuery(sql, true);
    return row->Eof() ? std::string() : row->Field(0).AsText();
  }
  int Count(const std::string& table, const std::string& where) {
    return std::stoi(Scalar("select count(*) from " + table + " where " + where));
  }

  // A document of the client's own (a copy of the published policy), and its first test run.
  // The demo has one test, so its questions are the test's.
  void Prepare(const Client& client) {
    for (const char* table : {"Documents", "DocumentPublished"}) {
      for (const std::string& statement :
           {std::string("CREATE TEMP TABLE copy AS SELECT * FROM ") + table + " WHERE DocumentID = '" +
                kPolicy + "'",
            "UPDATE copy SET DocumentID = '" + client.own_document() + "'",
            std::string("INSERT INTO ") + table + " SELECT * FROM copy", std::string("DROP TABLE copy")}) {
        cn_.ExecuteStatement(statement);
      }
    }
    cn_.ExecuteStatement(
        "INSERT INTO DocumentTest (QuizboxID, DocumentID, ContactID, VersNr, Startdate, Finished) "
        "VALUES ('" + std::string(kHandbookTest) + "', '" + kHandbook + "', '" + client.user() +
        "', '1', '2016-01-01 00:00:00.000', 0)");
    // All but the last question answered, so that even a short run sees results stored. The
    // run's id is read before the insert (the clients have not started yet).
    const std::string run = Scalar("select max(TestID) from DocumentTest");
    cn_.ExecuteStatement(
        "INSERT INTO DocumentTestAnswers (TestID, QuestionID, IsAnswered, Answer1Answer, "
        "Answer2Answer, Answer3Answer) SELECT " + run + ", QuestionID, "
        "CASE WHEN QuestionID < (SELECT max(QuestionID) FROM DocumentTestQuestions) THEN 1 ELSE 0 END, 0, 0, 0 "
        "FROM DocumentTestQuestions WHERE QuizboxID = '" + std::string(kHandbookTest) + "'");
  }

  // The draft of a document: its content expanded, and whether its hash describes it.
  std::pair<std::string, bool> Draft(const std::string& document) {
    auto row = cn_.OpenQuery("select DocumentBinary, Hash from DocumentDrafts where DocumentID = '" +
                                 document + "' and DocumentBinary is not null", true);
    if (row->Eof()) return {"(none)", true};
    const std::string content = ExpandStream(row->Field("DocumentBinary").bytes());
    testing::WriteFileBytes(dir_.File("draft"), content);
    return {content, GetFileHash(dir_.File("draft")) == row->Field("Hash").AsText()};
  }

  TempDir dir_;
  std::string database_ = dir_.File("shared.db");
  std::unique_ptr<testing::PgTestDatabase> pg_;
  std::string connection_;  // of the database the clients share
  testing::FakeEnv env_{dir_.path(), dir_.path()};
  db::Connection cn_{env_};
};

TEST_F(ConcurrencyTest, EveryRowTheClientsWereToldOfIsThereOnce) {
  RunLoad(InvokeProcess, "invoke processes");
}

TEST_F(ConcurrencyTest, EveryRowTheClientsOfOneServerWereToldOfIsThereOnce) {
  const InProcessServer server(ServedDatabases(), Clients());
  RunLoad([&server](const TempDir&, const json& request) { return server.Send(request); },
          "threads of one server");
}

TEST_F(ConcurrencyTest, EveryRowTheClientsOfTwoHostsWereToldOfIsThereOnce) {
  // Two serve processes as two hosts (each its own host name and time-stamp ids: BecomeHost)
  // on one database; the requests go to each in turn, as a balancer without stickiness sends
  // them.
  TempDir a_dir;
  TempDir b_dir;
  const ServeProcess a(ServedDatabases(), Clients(), a_dir, "sorrel-web-a");
  const ServeProcess b(ServedDatabases(), Clients(), b_dir, "sorrel-web-b");
  ASSERT_GT(a.port(), 0);
  ASSERT_GT(b.port(), 0);
  std::atomic<unsigned> turn{0};
  RunLoad([&](const TempDir&, const json& request) {
            return PostInvoke(turn++ % 2 == 0 ? a.port() : b.port(), request);
          },
          "two serve processes");
}

TEST_F(ConcurrencyTest, WhenOneOfTwoHostsIsKilledTheOtherServesOnAndNothingIsHalfWritten) {
  TempDir a_dir;
  TempDir b_dir;
  const ServeProcess a(ServedDatabases(), Clients(), a_dir, "sorrel-web-a");
  ServeProcess b(ServedDatabases(), Clients(), b_dir, "sorrel-web-b");
  ASSERT_GT(a.port(), 0);
  ASSERT_GT(b.port(), 0);
  // Requests go to each host in turn until b dies; then the balancer sends all to a.
  std::atomic<bool> b_alive{true};
  std::atomic<unsigned> turn{0};
  const SendRequest send = [&](const TempDir&, const json& request) {
    return PostInvoke(b_alive && turn++ % 2 == 1 ? b.port() : a.port(), request);
  };
  std::vector<std::unique_ptr<Client>> pool;
  for (int i = 0; i < Clients(); ++i) {
    pool.push_back(std::make_unique<Client>(i, connection_, send));
    Prepare(*pool.back());
  }
  const int seconds = EnvInt("SORREL_CONCURRENCY_SECONDS", 5);
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (auto& client : pool) threads.emplace_back([&client, deadline] { client->RunUntil(deadline); });
  std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 500));
  b_alive = false;
  b.Kill();
  for (std::thread& thread : threads) thread.join();

  size_t unanswered = 0;
  int requests = 0;
  for (const auto& client : pool) {
    // Only what was in flight on b when it died may have gone unanswered.
    EXPECT_LE(client->told().failures.size(), 1u) << "client " << client->user();
    EXPECT_GT(client->told().requests, 0);
    unanswered += client->told().failures.size();
    requests += client->told().requests;
  }
  std::cout << "[ figures  ] " << (pg_ ? "PostgreSQL, " : "embedded, ") << Clients()
            << " clients, one of two hosts killed after " << seconds / 2.0 << " s: " << requests
            << " requests answered, " << unanswered << " in flight on the killed host\n";
  // Every stored content agrees with its hash: a check-in b was writing is there whole or not.
  for (const auto& client : pool) EXPECT_TRUE(Draft(client->own_document()).second) << client->user();
  for (const std::string& document : kShared) EXPECT_TRUE(Draft(document).second) << document;
  // a still answers after the run.
  const HostRun after = PostInvoke(a.port(), json{{"progid", "Sorrel.WebUtls"},
                                                 {"steps", json::array({json{{"get", "ErrMsg"}}})}});
  EXPECT_EQ(after.exit_code, 0);
}

void ConcurrencyTest::RunLoad(const SendRequest& send, const char* transport) {
  const int clients = Clients();
  const int seconds = EnvInt("SORREL_CONCURRENCY_SECONDS", 5);
  std::vector<std::unique_ptr<Client>> pool;
  for (int i = 0; i < clients; ++i) {
    pool.push_back(std::make_unique<Client>(i, connection_, send));
    Prepare(*pool.back());
  }
  // The check-ins to come back up the draft each replaces; a document without a draft has
  // none to back up at its first.
  std::map<std::string, int> backups_before;
  std::map<std::string, bool> had_draft;
  for (const std::string& document : kShared) {
    backups_before[document] = Count("DocumentBackups", "DocumentID = '" + document + "'");
    had_draft[document] = Draft(document).first != "(none)";
  }
  const int events_before = Count("DocumentEvents", "1 = 1");

  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (auto& client : pool) threads.emplace_back([&client, deadline] { client->RunUntil(deadline); });
  for (std::thread& thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  Told all;
  std::map<std::string, std::vector<std::string>> stored;
  for (const auto& client : pool) {
    const Told& told = client->told();
    const std::string user = "ContactID = '" + client->user() + "'";
    EXPECT_EQ(told.failures, std::vector<std::string>()) << "client " << client->user();
    EXPECT_EQ(Count("DocumentEvents", user + " and EventType = 7"), told.views);
    EXPECT_EQ(Count("DocumentEvents", user + " and EventType = 9"), told.checkouts);
    EXPECT_EQ(Count("DocumentEvents", user + " and EventType = 8"), told.checkins);
    EXPECT_EQ(Count("DocumentEvents", user + " and EventType = 21"), told.test_results);
    EXPECT_EQ(Count("DocumentTest", user), 1 + told.test_results)
        << "one retake per failed run\n" << client->LoggedFailures();
    EXPECT_EQ(Count("DocumentTest", user + " and Finished = 1"), told.test_results);
    EXPECT_EQ(Count("documenttasks", user + " and TaskType = 5"), told.test_results);
    all.requests += told.requests;
    all.views += told.views;
    all.checkouts += told.checkouts;
    all.refused_checkouts += told.refused_checkouts;
    all.checkins += told.checkins;
    all.test_results += told.test_results;
    for (const auto& [document, contents] : told.stored) {
      stored[document].insert(stored[document].end(), contents.begin(), contents.end());
    }
    // The own document had no draft: its first check-in backs nothing up.
    const auto own = told.stored.find(client->own_document());
    if (own != told.stored.end()) {
      EXPECT_EQ(Draft(client->own_document()), std::make_pair(own->second.back(), true));
      EXPECT_EQ(Count("DocumentBackups", "DocumentID = '" + client->own_document() + "'"),
                static_cast<int>(own->second.size()) - 1);
    }
  }
  for (const std::string& document : kShared) {
    const std::vector<std::string>& contents = stored[document];
    if (contents.empty()) continue;
    EXPECT_EQ(Count("DocumentBackups", "DocumentID = '" + document + "'"),
              backups_before[document] + static_cast<int>(contents.size()) - (had_draft[document] ? 0 : 1));
    const auto [draft, hash_agrees] = Draft(document);
    EXPECT_TRUE(hash_agrees) << document;
    EXPECT_NE(std::find(contents.begin(), contents.end(), draft), contents.end()) << document;
  }
  EXPECT_EQ(Count("DocumentEvents", "1 = 1") - events_before,
            all.views + all.checkouts + all.checkins + all.test_results)
      << "events nobody was told of";
  EXPECT_EQ(Count("Documents", "CheckedOutHost is not null"), 0);
  if (!pg_) {
    EXPECT_EQ(Scalar("PRAGMA integrity_check"), "ok");
  }

  std::cout << "[ figures  ] " << (pg_ ? "PostgreSQL, " : "embedded, ") << clients << " clients (" << transport << "), " << elapsed << " s: " << all.requests
            << " requests (" << all.requests / elapsed << "/s), " << all.views << " views, "
            << all.checkouts << " check-outs (" << all.refused_checkouts << " refused), "
            << all.checkins << " check-ins stored, " << all.test_results << " test results\n";
}

}  // namespace
}  // namespace sorrel
