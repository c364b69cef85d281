#include "common/debug_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// The service and root (running the host by hand, umask 022) share one log folder: in a
// set-group-ID folder the file either of them creates stays writable for the group, so the
// other can append. Elsewhere the umask decides, as for any file.
TEST(DebugLogTest, NewFileInSetGroupIdFolderIsGroupWritableWhateverTheUmask) {
  struct Case {
    mode_t folder_mode;
    mode_t umask;
    mode_t file_mode;
  };
  for (const Case& c : {Case{02770, 022, 0660}, Case{02770, 027, 0660}, Case{0770, 022, 0644}}) {
    testing::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folder_mode), 0);
    const mode_t saved = ::umask(c.umask);
    testing::FakeEnv env(dir.path(), dir.path());
    DebugLog log(env, kWebUtlsLogName);
    log("first");
    log("second");
    ::umask(saved);
    struct stat info {};
    ASSERT_EQ(::stat(log.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.file_mode) << std::oct << c.folder_mode << " " << c.umask;
    EXPECT_EQ(testing::ReadFileBytes(log.Path()),
              "04.02.2015 09:05:03 first\r\n04.02.2015 09:05:03 second\r\n");
  }
}

}  // namespace
}  // namespace sorrel
