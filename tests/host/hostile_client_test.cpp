// sorrel-host serve against clients that do not play by the rules: slow, idle, too many,
// malformed or ambiguous. Each test runs a real server on a free port of 127.0.0.1 (in this
// process, or the built program for SIGTERM) and speaks HTTP over raw sockets where the
// fault lies in the bytes themselves. Every wait is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "host/invoke_server.h"
#include "host/running_server.h"
#include "quizbox/dm.h"
#include "support/host_process.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One TCP connection that sends and reads raw bytes.
class RawConnection {
 public:
  // The local end is bound to `from` before connecting, so the server sees that address as the
  // client; the port stays 0, letting the system pick one. Only connect's result is kept, so a
  // failed socket or bind shows up as connected() being false or as a failed Send.
  explicit RawConnection(int port, const char* from = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof(server)) == 0;
  }
  // Closing here is what frees the server's places when held connections are destroyed.
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool closed() const { return closed_; }

  // MSG_NOSIGNAL stops a write to a connection the server has closed from raising SIGPIPE. Send
  // answers true only when every byte went out in one call.
  bool Send(std::string_view data) {
    return send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }

  // What arrives until the server closes, or until nothing came for `quiet` (10 s at most).
  std::string Read(std::chrono::milliseconds quiet = 300ms) {
    // Each poll waits at most `quiet`. A recv that gives 0 or an error marks the connection closed
    // for good, and a Read(1ms) only drains what has already arrived.
    std::string received;
    const auto give_up = Clock::now() + 10s;
    while (!closed_ && Clock::now() < give_up) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) break;
      char buffer[65536];
      const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
      if (got <= 0) {
        closed_ = true;
        break;
      }
      received.append(buffer, static_cast<size_t>(got));
    }
    return received;
  }

  // True when the server closes the connection within `limit` (what it sends is dropped).
  bool ClosedWithin(std::chrono::milliseconds limit) {
    // Reads in 50 ms slices, so a server that keeps sending still counts as closed once it hangs
    // up.
    const auto give_up = Clock::now() + limit;
    while (!closed_ && Clock::now() < give_up) Read(50ms);
    return closed_;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// The status of every answer in what a connection received, in order.
std::vector<int> Statuses(const std::string& received) {
  // Status lines are counted anywhere in the bytes, so each answer pipelined on one connection is
  // counted. A body holding such text would be counted too.
  std::vector<int> statuses;
  static const std::regex kStatusLine("HTTP/1\\.1 (\\d{3}) ");
  for (auto it = std::sregex_iterator(received.begin(), received.end(), kStatusLine); it != std::sregex_iterator(); ++it) {
    statuses.push_back(std::stoi((*it)[1]));
  }
  return statuses;
}

std::string Get(const std::string& path, const std::string& extra = "") {
  // `extra` holds whole header lines, each ending in CRLF; the blank line that ends the head
  // follows it.
  return "GET " + path + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

std::string Post(const std::string& body, const std::string& extra = "") {
  // Content-Length is always the true body size; the tests write ambiguous framing out by hand
  // instead.
  return "POST /invoke HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
         "\r\n" + body;
}

// Chunk sizes are written in hex. For example, a 16-byte body in chunks of 7 gives sizes 7, 7 and
// 2, followed by the closing zero chunk.
std::string Chunked(const std::string& body, size_t chunk) {
  std::ostringstream out;
  for (size_t at = 0; at < body.size(); at += chunk) {
    const std::string part = body.substr(at, chunk);
    out << std::hex << part.size() << "\r\n" << part << "\r\n";
  }
  out << "0\r\n\r\n";
  return out.str();
}

// Reads one property and names no database, so it passes the guards and is answered with 200.
constexpr const char* kErrMsgRequest = R"({"progid":"Sorrel.WebUtls","steps":[{"get":"ErrMsg"}]})";

// Limits sit far below those of a real server, so each misbehaviour shows within a second or two.
// Tests change options_ before StartServer.
class HostileClientTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    // The in-process server writes to sockets these tests have closed. With SIGPIPE ignored, such
    // writes fail instead of ending the test binary.
    signal(SIGPIPE, SIG_IGN);
    RegisterWebUtls();
    RegisterDm();
    fs::create_directories(site_);
    fs::create_directories(docs_);
    fs::create_directories(outside_);
    // A repeating alphabet lets every range be checked by its content, and makes the file start
    // with "abcde".
    big_.assign(1 << 20, '\0');
    for (size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>('a' + i % 26);
    std::ofstream(site_ + "big.txt", std::ios::binary) << big_;
    std::ofstream(outside_ + "secret.txt") << "secret";
    std::ofstream(docs_ + "doc.txt") << "document";
    // Links that lead out of their folder must be refused: escape.txt, escape-dir, and escape.txt
    // in docs_. inside.txt points within the site and must be served.
    fs::create_symlink(outside_ + "secret.txt", site_ + "escape.txt");
    fs::create_directory_symlink(outside_, site_ + "escape-dir");
    fs::create_symlink(site_ + "big.txt", site_ + "inside.txt");
    fs::create_symlink(outside_ + "secret.txt", docs_ + "escape.txt");
    // Port 0 lets the system choose a free port.
    options_.port = 0;
    options_.threads = 2;
    options_.databases = {database_.file()};
    options_.roots = {docs_};
    options_.static_folders = {site_};
    options_.files_folder = docs_;
    // A step gets 300 ms, and bodies may be up to 64 KiB. A head has 1 s in all, and an idle
    // connection 0.5 s. With a per-client limit of 0, the idle test connects 256 times from
    // 127.0.0.1.
    options_.time_limit_ms = 300;
    options_.body_limit = 64 * 1024;
    options_.header_timeout_ms = 1000;
    options_.body_timeout_ms = 1000;
    options_.idle_timeout_ms = 500;
    options_.max_connections_per_client = 0;
  }

  httplib::Client Client() {
    // A new client for each call, with 5 s time-outs, so no request waits without bound.
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5s);
    client.set_read_timeout(5s);
    return client;
  }

  bool Healthy() {
    const httplib::Result result = Client().Get("/health");
    return result && result->status == 200;
  }

  std::pair<int, json> Invoke(const std::string& body) {
    const httplib::Result result = Client().Post("/invoke", body, "application/json");
    // Answers -1 when no answer came. Parsing does not throw, and a body that is not JSON gives a
    // discarded value.
    if (!result) return {-1, json()};
    return {result->status, json::parse(result->body, nullptr, false)};
  }

  std::string GetDocRequest() {
    // GetDoc writes the manual into docs_ and records an event row, so it needs the database to
    // accept a write.
    return R"({"progid":"Sorrel.WebUtls","steps":[{"put":"ConStr","value":)" +
           json("Data Source=" + database_.file()).dump() +
           R"(},{"put":"userid","value":"20150101000000001"},{"put":"DocumentID","value":"20150201000000003"},)"
           R"({"call":"GetDoc","args":[)" + json(docs_).dump() + R"(,""]}]})";
  }

  // Declared first, because the folder paths below are built from its directory and members are
  // initialised in declaration order.
  testing::TestDatabase database_{testing::TestDatabase::Content::kDemo};
  std::string site_ = database_.dir().File("site/");
  std::string docs_ = database_.dir().File("docs/");
  std::string outside_ = database_.dir().File("outside/");
  std::string big_;
};

TEST_F(HostileClientTest, ClientsTricklingTheirHeadsStopNobodyAndAreClosed) {
  StartServer();
  std::vector<std::unique_ptr<RawConnection>> slow;
  // Eight connections trickle their heads while the server has only two worker threads.
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(slow.back()->Send("GET / HTTP/1.1\r\nX: "));
  }
  bool answered_meanwhile = false;
  const auto give_up = Clock::now() + 4s;
  size_t open = slow.size();
  while (open > 0 && Clock::now() < give_up) {
    open = 0;
    for (auto& connection : slow) {
      // A connection counts as open while it still takes bytes, and the short Read lets a close be
      // noticed.
      if (connection->Send("a")) ++open;
      connection->Read(1ms);
    }
    // Health is asked while all eight trickle, to show they do not hold both threads.
    if (!answered_meanwhile) answered_meanwhile = Healthy();
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(answered_meanwhile);
  // Each was closed once its head took longer than 1 s, though it never stopped sending.
  for (auto& connection : slow) EXPECT_TRUE(connection->ClosedWithin(1s));
  EXPECT_TRUE(Healthy());
}

TEST_F(HostileClientTest, IdleConnectionsQueueNobodyAndAreClosed) {
  StartServer();
  std::vector<std::unique_ptr<RawConnection>> idle;
  // 256 connections that never send, far more than the two threads.
  for (int i = 0; i < 256; ++i) idle.push_back(std::make_unique<RawConnection>(port_));
  for (auto& connection : idle) ASSERT_TRUE(connection->connected());
  EXPECT_TRUE(Healthy());
  // A database call gets through while they wait, as well as /health.
  EXPECT_EQ(Invoke(GetDocRequest()).first, 200);
  // A keep-alive connection after its answer: closed once idle for 0.5 s.
  RawConnection kept(port_);
  kept.Send(Get("/health"));
  EXPECT_EQ(Statuses(kept.Read()), std::vector<int>{200});
  EXPECT_TRUE(kept.ClosedWithin(3s));
  // Those that never sent a byte: closed when their head's time ran out.
  for (auto& connection : idle) EXPECT_TRUE(connection->ClosedWithin(3s));
}

TEST_F(HostileClientTest, ConnectionsBeyondTheLimitsAreRefused) {
  options_.max_connections = 6;
  options_.max_connections_per_client = 4;
  // Time-outs are raised so the held connections stay open for the whole test.
  options_.header_timeout_ms = options_.idle_timeout_ms = 10000;  // the held ones stay
  StartServer();
  std::vector<std::unique_ptr<RawConnection>> held;
  // Four connections from one address reach the per-address limit.
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawConnection>(port_, "127.0.0.1"));
  held.front()->Send(Get("/health"));
  EXPECT_EQ(Statuses(held.front()->Read()), std::vector<int>{200});  // accepted and served
  RawConnection fifth(port_, "127.0.0.1");
  // The fifth from the same address gets 503 without sending anything, and is then closed.
  EXPECT_EQ(Statuses(fifth.Read()), std::vector<int>{503});
  EXPECT_TRUE(fifth.ClosedWithin(1s));
  // Another address still gets in, up to the limit of all connections.
  for (int i = 0; i < 2; ++i) held.push_back(std::make_unique<RawConnection>(port_, "127.0.0.2"));
  held.back()->Send(Get("/health"));
  EXPECT_EQ(Statuses(held.back()->Read()), std::vector<int>{200});
  RawConnection seventh(port_, "127.0.0.3");
  EXPECT_EQ(Statuses(seventh.Read()), std::vector<int>{503});
  // Destroying the connections closes them, and the short sleep lets the server notice before the
  // health check.
  held.clear();
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(Healthy());  // the places are free again
  StopServer();
  EXPECT_NE(log_.str().find(" 503 "), std::string::npos) << log_.str();
}

TEST_F(HostileClientTest, RangesNeverMultiplyAFile) {
  StartServer();
  std::string many = "bytes=";
  // 200 separate ranges of 1000 bytes each, spaced 2000 apart.
  for (int i = 0; i < 200; ++i) many += (i ? "," : "") + std::to_string(i * 2000) + "-" + std::to_string(i * 2000 + 999);
  struct Case {
    std::string range;
    int status;
    size_t first, length;  // of the body within the file
  };
  const size_t size = big_.size();
  // 10-20 and 15-30 overlap into 10-30, and 31-40 touches that, giving one part 10-40 of 31 bytes.
  // Ranges with a gap, many ranges or an unknown unit get the whole file with 200, and a start
  // past the end gets 416.
  const Case cases[] = {
      {"bytes=0-99", 206, 0, 100},
      {"bytes=-10", 206, size - 10, 10},
      {"bytes=1000-", 206, 1000, size - 1000},
      {"bytes=10-20,15-30,31-40", 206, 10, 31},  // merged where they overlap or touch
      {"bytes=0-0,2-2", 200, 0, size},          // separate parts: the whole file
      {many, 200, 0, size},
      {"items=0-1", 200, 0, size},
      {"bytes=9999999-", 416, 0, 0},
  };
  for (const Case& c : cases) {
    const httplib::Result result = Client().Get("/big.txt", {{"Range", c.range}});
    ASSERT_TRUE(result) << c.range.substr(0, 40);
    EXPECT_EQ(result->status, c.status) << c.range.substr(0, 40);
    // The body of a 416 answer is not checked.
    if (c.status != 416) {
      EXPECT_EQ(result->body, big_.substr(c.first, c.length)) << c.range.substr(0, 40);
    }
  }
}

TEST_F(HostileClientTest, BodyLimitHoldsForChunkedBodiesAndAnyContentType) {
  StartServer();
  RawConnection large(port_);
  // 200 KiB sent chunked is over the 64 KiB limit. It is refused with 413 even though no
  // Content-Length announces it, and the connection is then closed.
  large.Send("POST /invoke HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" +
             Chunked(std::string(200 * 1024, ' '), 4096));
  EXPECT_EQ(Statuses(large.Read()), std::vector<int>{413});
  EXPECT_TRUE(large.ClosedWithin(3s));

  RawConnection small(port_);
  // Chunks of 7 bytes, under the limit, are joined back into one request.
  small.Send("POST /invoke HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(kErrMsgRequest, 7));
  EXPECT_EQ(Statuses(small.Read()), std::vector<int>{200});

  // 9 KB under a form's content type (curl's default) is a body like any other.
  const std::string padded = std::string(kErrMsgRequest) + std::string(9000, ' ');
  const httplib::Result form = Client().Post("/invoke", padded, "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200) << form->body;
}

TEST_F(HostileClientTest, PipelinedRequestsAreAnsweredInOrder) {
  StartServer();
  RawConnection connection(port_);
  // Six requests go out in a single send. The last asks for the connection to close, so the server
  // hangs up after answering it.
  connection.Send(Get("/health") + Post(kErrMsgRequest) + Get("/no-such-file") + Get("/big.txt", "Range: bytes=0-4\r\n") +
                  "HEAD /big.txt HTTP/1.1\r\nHost: t\r\n\r\n" + Get("/health", "Connection: close\r\n"));
  const std::string received = connection.Read();
  EXPECT_EQ(Statuses(received), (std::vector<int>{200, 200, 404, 206, 200, 200}));
  // The answer to the 0-4 range carries the file's first five bytes.
  EXPECT_NE(received.find("\r\n\r\nabcde"), std::string::npos);
  EXPECT_LT(received.size(), 4096u);  // HEAD's answer came without the file
  EXPECT_TRUE(connection.closed());
}

TEST_F(HostileClientTest, AmbiguousFramingIsRefusedAndNothingHidesInABody) {
  StartServer();
  // Each body holds two whole GET heads. If the server took the wrong length, the hidden heads
  // would be answered as requests and add statuses beyond the single 400.
  const std::string hidden = Get("/health");
  const std::string length = std::to_string(hidden.size());
  // The cases are both framing headers in either order, two lengths (equal or not), a list of
  // lengths, an encoding other than chunked, and chunked twice.
  const std::string cases[] = {
      "Content-Length: " + length + "\r\nTransfer-Encoding: chunked\r\n",
      "Transfer-Encoding: chunked\r\nContent-Length: " + length + "\r\n",
      "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n",
      "Content-Length: " + length + "\r\nContent-Length: 0\r\n",
      "Content-Length: " + length + ", " + length + "\r\n",
      "Transfer-Encoding: gzip\r\n",
      "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
  };
  for (const std::string& framing : cases) {
    RawConnection connection(port_);
    connection.Send("POST /invoke HTTP/1.1\r\nHost: t\r\n" + framing + "\r\n" + hidden + hidden);
    EXPECT_EQ(Statuses(connection.Read()), std::vector<int>{400}) << framing;
    EXPECT_TRUE(connection.ClosedWithin(3s)) << framing;
  }
}

TEST_F(HostileClientTest, TheBodyOfARefusedOrBodilessRequestIsNeverReadAsARequest) {
  // With a token set, requests that lack it are refused.
  options_.token = "s3cret-token";
  StartServer();
  const std::string hidden = Get("/health");
  const std::string heads[] = {
      "POST /invoke HTTP/1.1\r\nHost: t\r\n",     // refused: no token
      "GET /files/doc.txt HTTP/1.1\r\nHost: t\r\n",  // refused: no token
      "GET /big.txt HTTP/1.1\r\nHost: t\r\nRange: bytes=0-1\r\n",  // a static GET with a body
  };
  for (const std::string& head : heads) {
    RawConnection connection(port_);
    // The head announces a body that arrives 50 ms later in a segment of its own. Exactly one
    // status shows the body was skipped rather than answered as a request.
    connection.Send(head + "Content-Length: " + std::to_string(hidden.size()) + "\r\n\r\n");
    std::this_thread::sleep_for(50ms);  // the body in a later segment
    connection.Send(hidden);
    const std::vector<int> statuses = Statuses(connection.Read());
    EXPECT_EQ(statuses.size(), 1u) << head;
  }
}

TEST_F(HostileClientTest, TheTimeLimitCutsTheWaitForAnotherWritersLock) {
  StartServer();
  // A second SQLite connection holds the write lock, as another process would.
  sqlite3* other = nullptr;  // as another process would: past this process's writer gate
  ASSERT_EQ(sqlite3_open(database_.file().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto started = Clock::now();
  // GetDoc must write its event row, so it has to wait for the lock.
  const auto [status, answer] = Invoke(GetDocRequest());  // writes an event row
  const auto took = Clock::now() - started;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // 503 comes once the 300 ms limit cuts the wait short. After the rollback, the same request
  // succeeds.
  EXPECT_EQ(status, 503) << answer.dump();
  EXPECT_LT(took, 4s);  // the lock wait alone would go on for 5 s
  EXPECT_EQ(Invoke(GetDocRequest()).first, 200);
}

TEST_F(HostileClientTest, PasswordsADriverWouldReadAreMaskedInAnswerAndLog) {
  StartServer();
  // The password follows a quote in the server value. Whatever that quote does to splitting at
  // semicolons, PWD=geheim must not show.
  const std::string request = R"({"progid":"UlxQuizbox.dm","steps":[{"put":"ConStr","value":)" +
                              json("Driver={FreeTDS};Server='db01;UID=u;PWD=geheim;").dump() + "}]}";
  const auto [status, answer] = Invoke(request);
  // 403, since this database is not among the allowed ones; neither the answer nor the log may
  // carry the password.
  EXPECT_EQ(status, 403);
  EXPECT_EQ(answer.dump().find("geheim"), std::string::npos) << answer.dump();
  StopServer();
  EXPECT_EQ(log_.str().find("geheim"), std::string::npos) << log_.str();
  EXPECT_NE(log_.str().find("PWD=***"), std::string::npos) << log_.str();
}

TEST_F(HostileClientTest, ControlCharactersNeverReachTheLogRaw) {
  StartServer();
  RawConnection raw(port_);
  // ESC and NUL in the request line are refused with 400.
  const char request_line[] = "GET /\x1b[31mred\0x HTTP/1.1\r\nHost: t\r\n\r\n";
  raw.Send(std::string(request_line, sizeof(request_line) - 1));
  EXPECT_EQ(Statuses(raw.Read()), std::vector<int>{400});
  const char evil[] = "Evil\x1b[2J\0\r\nforged line";
  const std::string progid(evil, sizeof(evil) - 1);
  // A progid holding ESC, NUL, CR and LF must reach the log as \x escapes, so it cannot forge a
  // line.
  Invoke(json{{"progid", progid}, {"steps", json::array()}}.dump());
  StopServer();
  const std::string log = log_.str();
  for (const char c : log) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c) << log;
  // Exactly two log lines, one for each request.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find("Evil\\x1B[2J\\x00\\x0D\\x0Aforged line"), std::string::npos) << log;
}

TEST_F(HostileClientTest, FilesAreServedOnlyInsideTheirFolder) {
  StartServer();
  const struct {
    const char* path;
    int status;
  } cases[] = {
      {"/inside.txt", 200},          {"/escape.txt", 404},          {"/escape-dir/secret.txt", 404},
      {"/%2e%2e/outside/secret.txt", 404}, {"/../outside/secret.txt", 404}, {"/files/doc.txt", 200},
      {"/files/escape.txt", 404},    {"/files/..%2foutside/secret.txt", 404},
  };
  for (const auto& c : cases) {
    const httplib::Result result = Client().Get(c.path);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path;
    // Whatever the status, no body may carry the outside file's content.
    EXPECT_EQ(result->body.find("secret"), std::string::npos) << c.path;
  }
}

TEST_F(HostileClientTest, StopClosesWaitingConnectionsAtOnce) {
  StartServer();
  RawConnection idle(port_), trickling(port_);
  trickling.Send("GET / HTTP/1.1\r\nX: ");
  std::this_thread::sleep_for(50ms);
  // Stopping must not wait for the trickling head's 1 s time-out; the test takes running() being
  // ready within 1 s as the stop having finished.
  server_->BeginStop();
  EXPECT_EQ(server_->running().wait_for(1s), std::future_status::ready);  // not the head's 1 s time-out
  EXPECT_TRUE(idle.ClosedWithin(1s));
  EXPECT_TRUE(trickling.ClosedWithin(1s));
}

// The program itself: SIGTERM while a client trickles its head ends it at once.
TEST(ServeProcessTest, SigtermStopsTheServerWhileAClientTricklesItsHead) {
  const std::string host = testing::HostPath();
  if (host.empty()) GTEST_SKIP() << "SORREL_HOST is not set";
  testing::TempDir dir;
  const std::string out = dir.File("serve.out");
  // The child sends its stdout to a file from which the parent reads the chosen port. Exit code
  // 127 marks a failed exec.
  const pid_t pid = fork();
  if (pid == 0) {
    freopen(out.c_str(), "w", stdout);
    execl(host.c_str(), host.c_str(), "--log-dir", dir.path().c_str(), "serve", "--port", "0",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int port = 0;
  // Up to 100 tries, 50 ms apart (about 5 s), for a first line holding ":<port>/".
  for (int i = 0; i < 100 && port == 0; ++i) {
    std::this_thread::sleep_for(50ms);
    std::ifstream in(out);
    std::string line;
    std::smatch match;
    if (std::getline(in, line) && std::regex_search(line, match, std::regex(":(\\d+)/"))) port = std::stoi(match[1]);
  }
  ASSERT_NE(port, 0);
  RawConnection trickling(port);
  trickling.Send("GET / HTTP/1.1\r\nX: ");
  std::this_thread::sleep_for(100ms);
  // The client keeps sending, so its head is still open when SIGTERM arrives.
  trickling.Send("a");
  kill(pid, SIGTERM);
  int status = -1;
  const auto give_up = Clock::now() + 5s;
  // Polls without blocking for up to 5 s. Past that, the child is killed so the test never hangs,
  // and the exit check then fails.
  while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < give_up) {
    trickling.Send("a");
    std::this_thread::sleep_for(50ms);
  }
  if (Clock::now() >= give_up) kill(pid, SIGKILL), waitpid(pid, &status, 0);
  // A clean exit with status 0 is expected, not death by the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace sorrel
