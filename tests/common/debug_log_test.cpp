#include "common/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

TEST(DebugLogTest, MissingFolderWritesNothingAndIsNotCreated) {
  testing::TempDir dir;
  testing::FakeEnv env(dir.path(), dir.File("no-such-folder"));
  DebugLog log(env, kWebUtlsLogName);
  log("Runlevel: 2");
  EXPECT_FALSE(std::filesystem::exists(dir.File("no-such-folder")));
}

TEST(DebugLogTest, LinesAppendWithTimeStampBlankAndCrLf) {
  testing::TempDir dir;
  testing::FakeEnv env(dir.path(), dir.path());
  DebugLog log(env, kQuizboxLogName);
  log("Runlevel: 2");
  env.AdvanceMs(61'000);
  log("");
  EXPECT_EQ(testing::ReadFileBytes(dir.File(kQuizboxLogName)),
            "04.02.2015 09:05:03 Runlevel: 2\r\n04.02.2015 09:06:04 \r\n");
}

TEST(DebugLogTest, TextGoesOutInWindows1252) {
  testing::TempDir dir;
  testing::FakeEnv env(dir.path(), dir.path());
  DebugLog log(env, kWebUtlsLogName);
  log("Ungültige UserID : ∑");
  EXPECT_EQ(testing::ReadFileBytes(log.Path()),
            "04.02.2015 09:05:03 Ung\xFCltige UserID : ?\r\n");
}

}  // namespace
}  // namespace sorrel
