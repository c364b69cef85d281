/*
 * Tests the file-name and file-state helpers, one function at a time, with table-driven cases. The
 * cases cover cleaning and cutting names, telling plain ids from paths, deciding whether a file is
 * in use from its locks and permissions, and reading a file's time and size. Cases that need real
 * files create them in a fresh TempDir. The time cases use a FakeEnv so that the current time can
 * be fixed.
 */
#include "codecs/file_tools.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/file_name.h"
#include "codecs/posix_file.h"
#include "frame/automation_date.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using testing::FakeEnv;
using testing::TempDir;
using testing::WriteFileBytes;

// Double quotes are dropped outright, so a name of only quotes cleans to empty. Every other
// refused character becomes "_", including each control character, DEL and the two-byte acute
// accent. Letters such as ü and ß stay as they are.
TEST(CleanFileNameTest, ReplacesWhatFileNamesMayNotHold) {
  const struct {
    const char* text;
    const char* cleaned;
  } kCases[] = {
      {"Report: 2015/02 \"final\"", "Report__2015_02_final"},
      {"a   b", "a___b"},
      {",><:;+*#&%~!|`?/\\'", "__________________"},
      {"acute\xC2\xB4" "accent", "acute_accent"},
      {"Gr\xC3\xBC\xC3\x9F" "e.v1-(x)_[y]{z}=$@^", "Gr\xC3\xBC\xC3\x9F" "e.v1-(x)_[y]{z}=$@^"},
      {"\"\"", ""},
      {"", ""},
      {"line\nbreak\ttab\x7F" "del\x01", "line_break_tab_del_"},
  };
  for (const auto& c : kCases) EXPECT_EQ(CleanFileName(c.text), c.cleaned) << c.text;
  // The explicit length keeps the NUL inside the string; a plain literal would end at it.
  EXPECT_EQ(CleanFileName(std::string("nul\0inside", 10)), "nul_inside");
}

TEST(FileNameTest, NamesWithFoldersDotsOrControlCharactersAreNotPlain) {
  // Dots, backslashes, quotes, semicolons and spaces are all accepted here.
  for (const std::string id : {"20150201000000003", "x' ; drop table Documents; --", "1.5", "a.b.c", "a\\b"}) {
    EXPECT_TRUE(IsPlainFileName(id)) << id;
  }
  // These are refused: a slash, two dots in a row (even with no slash), a line feed, DEL, a NUL
  // and the empty id.
  for (const std::string& id : std::vector<std::string>{"20150201000000003/../../escaped", "a/b", "..", "a..b",
                                                       "id\n", "id\x7F", std::string("id\0x", 4), ""}) {
    EXPECT_FALSE(IsPlainFileName(id)) << id;
  }
  // A stored code keeps everything but what would open a folder.
  EXPECT_EQ(WithoutPathCharacters("QM/../x\\y\tz: a"), "QM_.._x_y_z: a");
}

TEST(FileNameTest, NamesAreCutToWhatTheFileSystemTakesOnACharacterBoundary) {
  std::string umlauts;  // 200 characters, 400 bytes
  for (int i = 0; i < 200; ++i) umlauts += "\xC3\xA4";
  const auto build = [](std::string_view name) {
    return "/docs/pre_" + std::string(name) + " (20150201000000003).txt";
  };
  // The 400-byte name cannot fit, so it is cut until the built file name fits.
  const std::string path = FitNameToFileSystem(umlauts, build);
  // substr(6) drops "/docs/", so only the file name is measured.
  const std::string file = path.substr(6);
  EXPECT_LE(file.size(), kMaxFileNameBytes);
  EXPECT_GE(file.size(), kMaxFileNameBytes - 1);  // one byte short when a character would split
  EXPECT_EQ(file.substr(0, 4), "pre_");
  EXPECT_EQ(file.substr(file.size() - 24), " (20150201000000003).txt");
  // The file name minus the 4-byte "pre_" and the 24-byte suffix rebuilds the same path, which
  // shows that only the name part was cut.
  EXPECT_EQ(build(file.substr(4, file.size() - 28)), path);
  // The name part must be a whole number of two-byte umlauts.
  EXPECT_EQ((file.size() - 28) % 2, 0u) << "cut inside a character";

  // What fits, and what no cut of the name can make fit, stays as it is.
  EXPECT_EQ(FitNameToFileSystem("short", build), build("short"));
  const auto long_folder = [](std::string_view name) { return std::string(300, 'f') + "/" + std::string(name); };
  // Even with a 300-byte folder, the built path comes back unchanged.
  EXPECT_EQ(FitNameToFileSystem("name", long_folder), long_folder("name"));
  // A builder that shortens the name itself (8-bit reduction) is measured after building.
  const auto reduced = [](std::string_view name) { return "/" + std::string(name.size() / 4, '?') + ".txt"; };
  // 2000 x's build to 500 question marks. The result must fit, apart from its leading slash, so
  // the cut is judged on the built path, not on the input name.
  EXPECT_LE(FitNameToFileSystem(std::string(2000, 'x'), reduced).size(), kMaxFileNameBytes + 1);
}

TEST(SafeNameTest, KeepsTheFirst200CharactersThenCleans) {
  const std::string long_text = std::string(199, 'a') + " " + std::string(50, 'b');
  // The 199 a's and the space make up the first 200 characters. The space is cleaned to "_" and
  // the b's are cut off.
  EXPECT_EQ(SafeName(long_text), std::string(199, 'a') + "_");

  std::string umlauts;  // 250 two-byte characters: the cut counts characters, not bytes
  for (int i = 0; i < 250; ++i) umlauts += "\xC3\xA4";
  // 200 umlauts are 400 bytes.
  EXPECT_EQ(SafeName(umlauts), umlauts.substr(0, 400));
  EXPECT_EQ(SafeName(""), "");
}

TEST(IsFileInUseTest, ListedExtensionsAreNeverProbed) {
  TempDir dir;
  // Upper-case extensions count too. Each of these names returns false even while an exclusive
  // flock is held on it.
  for (const char* name : {"a.pdf", "a.JPG", "a.jpeg", "a.tif", "a.GIF", "a.zip", "a.jp", "a."}) {
    const std::string path = dir.File(name);
    WriteFileBytes(path, "x");
    UniqueFd holder(::open(path.c_str(), O_RDWR));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
    EXPECT_FALSE(IsFileInUse(path)) << name;
  }
}

TEST(IsFileInUseTest, OtherFilesAreInUseWhileLockedOrNotWritable) {
  TempDir dir;
  // a.tiff is not a.tif, and a.pdf.txt ends in .txt, so all of these are probed.
  for (const char* name : {"a.doc", "a.tiff", "no_extension", "a.pdf.txt"}) {
    const std::string path = dir.File(name);
    WriteFileBytes(path, "x");
    EXPECT_FALSE(IsFileInUse(path)) << name;
    {
      UniqueFd holder(::open(path.c_str(), O_RDONLY));
      ASSERT_EQ(::flock(holder.get(), LOCK_SH), 0);
      // A shared lock is enough for a file to count as in use.
      EXPECT_TRUE(IsFileInUse(path)) << name << " with a shared flock";
    }
    {
      UniqueFd holder(::open(path.c_str(), O_RDWR));
      // l_start and l_len stay 0, so this open-file-description write lock covers the whole file.
      struct flock record = {};
      record.l_type = F_WRLCK;
      record.l_whence = SEEK_SET;
      ASSERT_EQ(::fcntl(holder.get(), F_OFD_SETLK, &record), 0);
      EXPECT_TRUE(IsFileInUse(path)) << name << " with a fcntl lock";
    }
    // Both locks ended with their holders' scopes, so the file is free again.
    EXPECT_FALSE(IsFileInUse(path)) << name << " released";
  }
  EXPECT_FALSE(IsFileInUse(dir.File("missing.doc")));
  EXPECT_FALSE(IsFileInUse(dir.path()));
  // Root can open a 0444 file for writing, so the read-only case runs only for other users.
  if (::geteuid() != 0) {
    WriteFileBytes(dir.File("readonly.doc"), "x");
    ::chmod(dir.File("readonly.doc").c_str(), 0444);
    EXPECT_TRUE(IsFileInUse(dir.File("readonly.doc")));
  }
}

TEST(GetFileDateTimeTest, LocalWriteTimeRoundedDownToEvenSeconds) {
  TempDir dir;
  FakeEnv env(dir.path(), dir.path());
  const std::string path = dir.File("a.txt");
  WriteFileBytes(path, "x");
  struct tm local = {};
  local.tm_year = 2015 - 1900;
  // tm_mon counts from zero, so 1 is February. tm_isdst -1 lets mktime decide whether summer time
  // applies.
  local.tm_mon = 1;
  local.tm_mday = 4;
  local.tm_hour = 10;
  local.tm_min = 15;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  // Both the access time and the write time are set to 10:15:07 local plus half a second.
  const struct timespec times[2] = {{std::mktime(&local), 500000000}, {std::mktime(&local), 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  // 7.5 seconds round down to the even 6; the fraction is dropped too.
  const double expected = EncodeAutomationDate({2015, 2, 4, 10, 15, 6, 0});
  EXPECT_DOUBLE_EQ(GetFileDateTime(env, path), expected);
  // The expected value is 42039 whole days plus 36906 of 86400 seconds (10 h 15 min 6 s) as the
  // day's fraction.
  EXPECT_NEAR(expected, 42039 + (10 * 3600 + 15 * 60 + 6) / 86400.0, 1e-9);
}

TEST(GetFileDateTimeTest, CurrentTimeWhenThereIsNoFile) {
  TempDir dir;
  FakeEnv env(dir.path(), dir.path());
  // With no file, or with a folder, the answer is the env's current time, fixed here.
  env.SetNow({2015, 2, 4, 9, 5, 3, 7});
  const double now = EncodeAutomationDate({2015, 2, 4, 9, 5, 3, 7});
  EXPECT_DOUBLE_EQ(GetFileDateTime(env, dir.File("missing.txt")), now);
  EXPECT_DOUBLE_EQ(GetFileDateTime(env, dir.path()), now);
}

TEST(GetFileSizeByNameTest, SizesOfEntries) {
  TempDir dir;
  WriteFileBytes(dir.File("empty"), "");
  WriteFileBytes(dir.File("five"), "12345");
  // -1 marks a missing entry.
  EXPECT_EQ(GetFileSizeByName(dir.File("missing")), -1);
  EXPECT_EQ(GetFileSizeByName(dir.File("empty")), 0);
  EXPECT_EQ(GetFileSizeByName(dir.File("five")), 5);
  EXPECT_GE(GetFileSizeByName(dir.path()), 0);  // folders are entries too

  // A sparse file of 2 GiB takes no room but does not fit the result.
  const std::string big = dir.File("big");
  {
    UniqueFd fd(::open(big.c_str(), O_WRONLY | O_CREAT, 0644));
    ASSERT_EQ(::ftruncate(fd.get(), off_t{1} << 31), 0);
  }
  // 2^31 is one more than 0x7FFFFFFF, the largest size the result can hold, so it returns -1 as a
  // missing file does.
  EXPECT_EQ(GetFileSizeByName(big), -1);
  ASSERT_EQ(::truncate(big.c_str(), (off_t{1} << 31) - 1), 0);
  EXPECT_EQ(GetFileSizeByName(big), 0x7FFFFFFF);
}

}  // namespace
}  // namespace sorrel
