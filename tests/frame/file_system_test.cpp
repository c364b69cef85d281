// The file-system seam on POSIX: what the callers rely on when they go through it instead of
// the system calls (folders never removed, files replaced by rename, sizes and times of
// entries, UTF-8 names), and the path helpers.
#include "frame/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/file_path.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

TEST(FileSystemTest, EntriesFilesAndFolders) {
  testing::TempDir dir;
  const std::string file = dir.File("Gr\xC3\xBC\xC3\x9F" "e.txt");
  testing::WriteFileBytes(file, "12345");
  const std::string folder = dir.File("a/b/c");
  ASSERT_TRUE(CreateFolderChain(folder + "/"));
  ASSERT_TRUE(CreateFolderChain(folder));  // already there

  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(folder));
  EXPECT_TRUE(EntryExists(folder));
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_FALSE(IsFolder(file));
  EXPECT_EQ(EntrySizeOf(file), 5);
  EXPECT_EQ(EntrySizeOf(dir.File("missing")), -1);
  // "" and a name with NUL (which would stand for another file) are refused.
  for (const std::string& unusable : {std::string(), std::string("a\0b", 3)}) {
    EXPECT_FALSE(EntryExists(unusable));
    EXPECT_FALSE(CreateFolderChain(unusable));
    EXPECT_EQ(OpenCFile(unusable, "rb"), nullptr);
  }
  EXPECT_FALSE(CreateFolderChain(file + "/sub"));  // a file is in the way
}

TEST(FileSystemTest, LastWriteTimeIsTheLocalTimeOfTheEntry) {
  testing::TempDir dir;
  const std::string file = dir.File("dated");
  testing::WriteFileBytes(file, "x");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  std::tm local{};
  localtime_r(&info.st_mtime, &local);
  const auto time = LastWriteTimeOf(file);
  ASSERT_TRUE(time.has_value());
  EXPECT_EQ(*time, (LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                  local.tm_hour, local.tm_min, local.tm_sec, 0}));
  EXPECT_TRUE(LastWriteTimeOf(dir.path()).has_value());  // folders too
  EXPECT_FALSE(LastWriteTimeOf(dir.File("missing")).has_value());
}

TEST(FileSystemTest, RemoveFileNeverRemovesAFolderAndRemovesALinkItself) {
  testing::TempDir dir;
  const std::string target = dir.File("target");
  testing::WriteFileBytes(target, "kept");
  ASSERT_EQ(::symlink(target.c_str(), dir.File("link").c_str()), 0);
  EXPECT_TRUE(RemoveFile(dir.File("link")));
  EXPECT_EQ(testing::ReadFileBytes(target), "kept");
  ASSERT_TRUE(CreateFolderChain(dir.File("folder")));
  EXPECT_FALSE(RemoveFile(dir.File("folder")));
  EXPECT_TRUE(IsFolder(dir.File("folder")));
  EXPECT_TRUE(RemoveFile(target));
  EXPECT_FALSE(EntryExists(target));
  EXPECT_FALSE(RemoveFile(target));
}

TEST(FileSystemTest, RenameReplacesTheFileThere) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("new"), "new");
  testing::WriteFileBytes(dir.File("old"), "old and longer");
  EXPECT_TRUE(RenameReplacing(dir.File("new"), dir.File("old")));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("old")), "new");
  EXPECT_FALSE(EntryExists(dir.File("new")));
  EXPECT_FALSE(RenameReplacing(dir.File("new"), dir.File("old")));
}

TEST(FilePathTest, DelimiterAndNameStart) {
  EXPECT_EQ(kPathDelimiter, '/');
  EXPECT_EQ(WithTrailingDelimiter(""), "/");
  EXPECT_EQ(WithTrailingDelimiter("/srv/docs"), "/srv/docs/");
  EXPECT_EQ(WithTrailingDelimiter("/srv/docs/"), "/srv/docs/");
  EXPECT_EQ(NameStartOf("/srv/docs/a.txt"), 10u);
  EXPECT_EQ(NameStartOf("a.txt"), 0u);
  EXPECT_EQ(NameStartOf("back\\slash"), 0u);  // a backslash is part of a name on POSIX
  EXPECT_EQ(Utf8Text(Utf8Path("/srv/Gr\xC3\xBC\xC3\x9F" "e")), "/srv/Gr\xC3\xBC\xC3\x9F" "e");
}

}  // namespace
}  // namespace sorrel
