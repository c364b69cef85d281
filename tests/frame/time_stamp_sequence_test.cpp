// Time-stamp sequences: strictly increasing stamps, and one sequence for every process that
// shares the file.
#include "frame/time_stamp_sequence.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace sorrel {
namespace {

TEST(TimeStampSequenceTest, StampsFollowTheClockAndNeverRepeat) {
  testing::TempDir dir;
  ProcessTimeStampSequence process;
  FileTimeStampSequence file(dir.File("ids"));
  // A path that cannot be opened falls back to this process's own sequence.
  FileTimeStampSequence unusable(dir.File("no-such-folder/ids"));
  for (auto claim : std::vector<std::function<int64_t(int64_t)>>{
           [&](int64_t t) { return process.Claim(t); }, [&](int64_t t) { return file.Claim(t); },
           [&](int64_t t) { return unusable.Claim(t); }}) {
    EXPECT_EQ(claim(1000), 1000);
    EXPECT_EQ(claim(1000), 1001);  // the same millisecond
    EXPECT_EQ(claim(500), 1002);   // the clock went back
    EXPECT_EQ(claim(5000), 5000);  // the clock passed the last stamp
  }
}

TEST(TimeStampSequenceTest, ProcessesSharingTheFileNeverGetTheSameStamp) {
  testing::TempDir dir;
  const std::string path = dir.File("ids");
  constexpr int kProcesses = 4;
  constexpr int kThreads = 2;
  constexpr int kClaims = 2000;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Every claim sees the same clock: only the sequence keeps the stamps apart.
      FileTimeStampSequence sequence(path);
      std::vector<std::thread> threads;
      bool increasing = true;
      std::string out;
      std::mutex out_mutex;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
          int64_t last = 0;
          std::string mine;
          for (int i = 0; i < kClaims; ++i) {
            const int64_t stamp = sequence.Claim(1000);
            if (stamp <= last) increasing = false;
            last = stamp;
            mine += std::to_string(stamp) + "\n";
          }
          std::lock_guard lock(out_mutex);
          out += mine;
        });
      }
      for (std::thread& thread : threads) thread.join();
      testing::WriteFileBytes(path + std::to_string(p), out);
      _exit(increasing ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stamps of one thread not increasing";
  }
  std::set<std::string> stamps;
  size_t claimed = 0;
  for (int p = 0; p < kProcesses; ++p) {
    const std::string text = testing::ReadFileBytes(path + std::to_string(p));
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      stamps.insert(text.substr(at, end - at));
      ++claimed;
    }
  }
  EXPECT_EQ(claimed, static_cast<size_t>(kProcesses * kThreads * kClaims));
  EXPECT_EQ(stamps.size(), claimed) << "a stamp was issued twice";
}

}  // namespace
}  // namespace sorrel
