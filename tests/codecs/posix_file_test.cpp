// Writing a file under a name where something else already stands: a write must never go
// through the name to another file, and must never hang on it.
#include "codecs/posix_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "codecs/file_hash.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Uses lstat so that a symbolic link counts as not plain instead of being followed; a hard link to
// another name makes st_nlink 2.
bool IsPlainFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

TEST(WriteWholeFileTest, ReplacesLinksAndSpecialFilesAtTheNameInsteadOfWritingThroughThem) {
  TempDir dir;
  const std::string outside = dir.File("outside.txt");
  const std::string target = dir.File("target.txt");
  const struct {
    const char* what;
    void (*place)(const std::string& outside, const std::string& target);
  } kCases[] = {
      {"symbolic link",
       [](const std::string& o, const std::string& t) { ASSERT_EQ(::symlink(o.c_str(), t.c_str()), 0); }},
      {"hard link", [](const std::string& o, const std::string& t) { ASSERT_EQ(::link(o.c_str(), t.c_str()), 0); }},
      {"FIFO without reader", [](const std::string&, const std::string& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
      {"plain file", [](const std::string&, const std::string& t) { WriteFileBytes(t, "old and longer"); }},
  };
  for (const auto& c : kCases) {
    // Rewritten before every case, so every case starts from the same content.
    WriteFileBytes(outside, "must stay");
    c.place(outside, target);
    // Following the name would write into outside, or, for the FIFO with no reader, block on open.
    WriteWholeFile(target, "new");
    EXPECT_EQ(ReadFileBytes(outside), "must stay") << c.what;
    EXPECT_TRUE(IsPlainFile(target)) << c.what;
    EXPECT_EQ(ReadFileBytes(target), "new") << c.what;
    // Removes the name itself, not a link target, so the next case starts with nothing at target.
    std::filesystem::remove(target);
  }

  // A dangling link does not make a file where it points.
  ASSERT_EQ(::symlink(dir.File("made-elsewhere").c_str(), target.c_str()), 0);
  WriteWholeFile(target, "new");
  // The write replaced the dangling link instead of creating its destination.
  EXPECT_FALSE(std::filesystem::exists(dir.File("made-elsewhere")));
  EXPECT_TRUE(IsPlainFile(target));
}

TEST(ReadWholeFileTest, FifosAndDevicesAreRefusedInsteadOfHoldingTheCallUp) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO with no writer, and /dev/zero, which never ends, are both refused by file type before
  // any read.
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    try {
      ReadWholeFile(path, 100);
      ADD_FAILURE() << path;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + path + ": not a regular file");
    }
    // GetFileHash reports these paths with its error text, not with an empty result.
    EXPECT_EQ(GetFileHash(path), kHashErrorText) << path;
  }
}

TEST(WriteWholeFileTest, FoldersAndNamesHoldingNulAreRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_THROW(WriteWholeFile(dir.File("folder"), "x"), Error);
  // The refused write leaves the folder in place.
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));

  const std::string cut = dir.File("cut");
  // A C call would cut this name at the NUL byte to "cut", so both calls must throw, and no file
  // may appear under the shortened name.
  EXPECT_THROW(WriteWholeFile(cut + std::string("\0.txt", 5), "x"), Error);
  EXPECT_THROW(ReadWholeFile(cut + std::string("\0.txt", 5), 100), Error);
  EXPECT_FALSE(std::filesystem::exists(cut));
}

}  // namespace
}  // namespace sorrel
