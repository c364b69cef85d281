// A large check-in killed (SIGKILL) at several points of its way: while hashing, at the
// store step (compressing), while the content is being written into the database, and after
// it was stored.
// Afterwards the draft's content and hash agree, the draft is the old content (and no backup
// was added) or the new one (with the old one backed up once), GetDraft hands it out, and a
// new check-in goes through.
//
// SORREL_KILL_TEST_MIB sets the file's size (4 MiB by default: the kill points follow the
// debug log and the database's journal, not the clock).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "codecs/file_hash.h"
#include "codecs/zt_simple_dec.h"
#include "codecs/zt_zip.h"
#include "db/connection.h"
#include "support/fake_env.h"
#include "support/host_process.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using nlohmann::json;
using testing::TempDir;

constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kAnna = "20150101000000001";

// Words in a random order: compressible as documents are, and slow enough to compress that
// a kill can land inside.
std::string LargeContent(size_t size, unsigned seed) {
  static const char* const kWords[] = {"quality ", "handbook ", "process ", "approval ", "draft ",
                                       "version ", "audit ",    "record ",  "section ",  "\r\n"};
  std::minstd_rand random(seed);
  std::string content = "edition " + std::to_string(seed) + "\r\n";
  while (content.size() < size) content += kWords[random() % 10];
  content.resize(size);
  return content;
}

// Starts `sorrel-host --log-dir <log> invoke` reading the request file; answers its pid.
pid_t StartHost(const std::string& log, const std::string& request, const std::string& response) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(request.c_str(), O_RDONLY);
    const int out = open(response.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    const std::string host = testing::HostPath();
    execl(host.c_str(), host.c_str(), "--log-dir", log.c_str(), "invoke", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// True once the debug log in folder holds the text.
bool LogShows(const std::string& folder, const std::string& text) {
  try {
    return testing::ReadFileBytes(folder + "ulxdebug64.log").find(text) != std::string::npos;
  } catch (const std::exception&) {
    return false;  // not written yet
  }
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::HostPath().empty()) GTEST_SKIP() << "SORREL_HOST is not set";
    ASSERT_TRUE(testing::MakeDemoDatabase(database_));
    cn_.SetConnectionString("Data Source=" + database_);
    const json out = Page({Call("checkout", {ConStr(), dir_.path(), kHandbook, "", kAnna, "", "", ""})});
    path_ = SimpleDecrypt(out[0]["value"].get<std::string>(), kSystemCipherKey);
  }

  std::string ConStr() const { return "Data Source=" + database_ + ";Workstation ID=web1"; }
  static json Call(const char* member, json args) { return {{"call", member}, {"args", args}}; }
  json Request(std::vector<json> calls) const {
    json steps = {{{"put", "ConStr"}, {"value", ConStr()}}, {{"put", "userid"}, {"value", kAnna}},
                  {{"put", "DocumentID"}, {"value", kHandbook}}};
    for (json& call : calls) steps.push_back(std::move(call));
    return {{"progid", "Sorrel.WebUtls"}, {"steps", steps}};
  }
  json Page(std::vector<json> calls) {
    const testing::HostRun run = testing::InvokeHost(dir_, Request(std::move(calls)).dump());
    EXPECT_EQ(run.exit_code, 0) << run.response.dump();
    json results = run.response["results"];
    results.erase(results.begin(), results.begin() + 3);
    return results;
  }
  // The check-ins killed at each point, then one that goes through.
  void KillCheckinsAtEveryPoint();
  json CheckinCall() const { return Call("checkin", {ConStr(), kHandbook, path_, kAnna, "", "", "", ""}); }

  std::string Scalar(const std::string& sql) {
    auto row = cn_.OpenQuery(sql, true);
    return row->Eof() ? std::string() : row->Field(0).AsText();
  }
  int Backups() { return std::stoi(Scalar("select count(*) from DocumentBackups")); }
  // The draft's content, after checking that its hash describes it.
  std::string Draft() {
    auto row = cn_.OpenQuery("select DocumentBinary, Hash from DocumentDrafts where DocumentID = '" +
                                 std::string(kHandbook) + "'", true);
    const std::string content = ExpandStream(row->Field("DocumentBinary").bytes());
    testing::WriteFileBytes(dir_.File("stored"), content);
    EXPECT_EQ(GetFileHash(dir_.File("stored")), row->Field("Hash").AsText()) << "content and hash differ";
    return content;
  }

  TempDir dir_;
  std::string database_ = dir_.File("demo.db");
  testing::FakeEnv env_{dir_.path(), dir_.path()};
  db::Connection cn_{env_};
  std::string path_;
};

void KillTest::KillCheckinsAtEveryPoint() {
  const char* mib = std::getenv("SORREL_KILL_TEST_MIB");
  const size_t size = static_cast<size_t>(mib != nullptr && std::atoi(mib) > 0 ? std::atoi(mib) : 4) << 20;
  struct Point {
    const char* after_log;  // the step the check-in has reached
    bool writing;           // and the rollback journal is there: the content is being written
    int then_ms;
  };
  const Point points[] = {{"Runlevel2.4", false, 0}, {"Runlevel2.6", false, 0},
                          {"Runlevel2.6", true, 0},  {"Runlevel2.6", true, 30},
                          {"Runlevel2.7", false, 0}};
  unsigned edition = 0;
  for (const Point& point : points) {
    const std::string old_content = Draft();
    const int old_backups = Backups();
    const std::string content = LargeContent(size, ++edition);
    testing::WriteFileBytes(path_, content);
    TempDir log;
    testing::WriteFileBytes(dir_.File("request.json"), Request({CheckinCall()}).dump());
    const pid_t pid = StartHost(log.path(), dir_.File("request.json"), dir_.File("response.json"));
    ASSERT_GT(pid, 0);
    const auto reached = [&] {
      return LogShows(log.path(), point.after_log) &&
             (!point.writing || std::filesystem::exists(database_ + "-journal"));
    };
    while (!reached() && waitpid(pid, nullptr, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(point.then_ms));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const bool killed = WIFSIGNALED(status);

    EXPECT_EQ(Scalar("PRAGMA integrity_check"), "ok");
    const std::string now = Draft();  // also: its hash describes it
    const bool stored = now == content;
    EXPECT_TRUE(stored || now == old_content) << point.after_log << " + " << point.then_ms << " ms";
    EXPECT_EQ(Backups(), old_backups + (stored ? 1 : 0)) << "a backup without its check-in";
    // GetDraft hands out what is stored.
    const std::string draft_path =
        SimpleDecrypt(Page({Call("GetDraft", {dir_.File("drafts/"), ""})})[0]["value"].get<std::string>(),
                      kSystemCipherKey);
    EXPECT_EQ(testing::ReadFileBytes(draft_path) == content, stored);
    std::cout << "[ kill     ] after " << point.after_log << (point.writing ? " and the journal" : "")
              << " + " << point.then_ms << " ms: "
              << (killed ? "killed" : "finished first") << ", draft "
              << (stored ? "new" : "old") << "\n";
  }
  // A new check-in goes through.
  const std::string content = LargeContent(size, ++edition);
  testing::WriteFileBytes(path_, content);
  const json in = Page({CheckinCall()});
  EXPECT_EQ(in[0]["args"][7]["value"], "");
  EXPECT_EQ(Draft(), content);
  EXPECT_EQ(Scalar("select IsNull(CheckedOutHost, '') from Documents where DocumentID = '" +
                   std::string(kHandbook) + "'"),
            "");
}

TEST_F(KillTest, ACheckinKilledAnywhereLeavesContentAndHashInAgreement) {
  KillCheckinsAtEveryPoint();
}

// The same on the piece-wise path: the host's threshold below the file's size, so that the
// file is compressed into a work file and stored with blob writes, and read back in pieces.
TEST_F(KillTest, AStreamedCheckinKilledAnywhereLeavesContentAndHashInAgreement) {
  ASSERT_EQ(setenv("SORREL_LARGE_VALUE_THRESHOLD", "1048576", 1), 0);
  KillCheckinsAtEveryPoint();
  unsetenv("SORREL_LARGE_VALUE_THRESHOLD");
}

}  // namespace
}  // namespace sorrel
