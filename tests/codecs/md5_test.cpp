/*
 * Checks the MD5 routines against known digests, and checks the file hashing built on them against
 * the md5sum tool. DigestOf runs the Init, Update, Final sequence on one buffer. The piece test
 * splits the same input across Update calls at sizes near the 64-byte block and expects the
 * one-call digest. The file tests expect empty text for a missing file or a folder, and
 * kHashErrorText for unreadable or write-locked files. MD5Stream must hash a stream from its start
 * and put the read position back.
 */
#include "codecs/md5.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "codecs/codec_test_data.h"

#include "codecs/file_hash.h"
#include "codecs/posix_file.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using testing::RandomBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Gives upper-case hex, because the suite and the file tests compare against upper-case digests.
std::string DigestOf(std::string_view bytes) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, bytes.data(), bytes.size());
  return MD5DigestToStr(MD5Final(context));
}

// What md5sum prints for the file, upper-cased.
std::string Md5sumOf(const std::string& path) {
  std::FILE* pipe = ::popen(("md5sum '" + path + "'").c_str(), "r");
  // A failure returns text that no digest can equal, so a broken pipe cannot match the empty
  // result of a missing file.
  if (pipe == nullptr) return "md5sum failed";
  char line[128] = {};
  const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
  ::pclose(pipe);
  if (!read) return "md5sum failed";
  // md5sum prints 32 lower-case hex digits, then the name, so only the first 32 characters are
  // kept and upper-cased.
  std::string digest(line, 32);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digest;
}

TEST(Md5Test, Rfc1321TestSuite) {
  const struct {
    const char* message;
    const char* digest;
  } kSuite[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : kSuite) EXPECT_EQ(DigestOf(c.message), c.digest) << '"' << c.message << '"';
}

TEST(Md5Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  const std::string bytes = RandomBytes(1000, 7);
  const std::string whole = DigestOf(bytes);
  // 55 is the most bytes that still leave room for padding in one block, 63 to 65 straddle the
  // block edge, and 1 and 3 leave a partial block on every call.
  for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 129u}) {
    TMD5Context context;
    MD5Init(context);
    for (size_t at = 0; at < bytes.size(); at += piece) {
      // The last call passes the remainder: with pieces of 3, the last call passes 1000 - 999 = 1
      // byte.
      MD5Update(context, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(MD5DigestToStr(MD5Final(context)), whole) << "pieces of " << piece;
  }
}

TEST(Md5Test, FinalClearsTheContext) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, "abc", 3);
  MD5Final(context);
  // After Final every byte must equal a value-initialised context, so no message state is left
  // behind.
  const TMD5Context zero = {};
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof(context)), 0);
}

TEST(Md5Test, FileHashEqualsMd5sumAroundBlockAndPieceBoundaries) {
  TempDir dir;
  // 55 and 56 sit on either side of the point where the length field no longer fits in the last
  // block, and the 5 MiB size with an odd tail of 17 crosses many piece edges.
  const size_t kSizes[] = {0, 55, 56, 63, 64, 65, 1000, (size_t{5} << 20) + 17};
  for (size_t size : kSizes) {
    const std::string path = dir.File("random-" + std::to_string(size));
    // The size doubles as the seed, so each file differs and every run repeats the same bytes.
    WriteFileBytes(path, RandomBytes(size, static_cast<uint32_t>(size)));
    EXPECT_EQ(GetFileHash(path), Md5sumOf(path)) << size << " bytes";
  }
}

TEST(Md5Test, FileHashOutcomes) {
  TempDir dir;
  WriteFileBytes(dir.File("abc.txt"), "abc");
  EXPECT_EQ(GetFileHash(dir.File("abc.txt")), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(GetFileHash(dir.File("missing.txt")), "");
  EXPECT_EQ(GetFileHash(dir.path()), "");  // a folder is not a file

  WriteFileBytes(dir.File("unreadable.txt"), "abc");
  ::chmod(dir.File("unreadable.txt").c_str(), 0);
  // Root reads a file despite mode 0, so this outcome is checked only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(GetFileHash(dir.File("unreadable.txt")), kHashErrorText);
  }
}

TEST(Md5Test, FileLockedExclusivelyByAnotherHolderCannotBeHashed) {
  TempDir dir;
  const std::string path = dir.File("held.doc");
  WriteFileBytes(path, "abc");

  {  // a writer holding a flock() lock
    UniqueFd holder(::open(path.c_str(), O_RDWR));
    // LOCK_NB makes a failure to lock show up at once instead of hanging the test.
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(GetFileHash(path), kHashErrorText);
  }
  {  // a writer holding a fcntl write lock
    UniqueFd holder(::open(path.c_str(), O_RDWR));
    struct flock record = {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    // An OFD lock belongs to the open file description, so it conflicts with GetFileHash's own
    // open in the same process; a zero l_len covers the whole file.
    ASSERT_EQ(::fcntl(holder.get(), F_OFD_SETLK, &record), 0);
    EXPECT_EQ(GetFileHash(path), kHashErrorText);
  }
  {  // readers sharing the file do not disturb hashing
    UniqueFd reader(::open(path.c_str(), O_RDONLY));
    ASSERT_EQ(::flock(reader.get(), LOCK_SH | LOCK_NB), 0);
    // A shared lock is no writer, so hashing goes ahead.
    EXPECT_EQ(GetFileHash(path), "900150983CD24FB0D6963F7D28E17F72");
  }
  // Each holder released its lock on closing at the end of its block.
  EXPECT_EQ(GetFileHash(path), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Md5Test, StreamPositionedInTheMiddleIsDigestedWholeAndKeepsItsPosition) {
  const std::string bytes = RandomBytes(3 * 1024 * 1024 + 5, 11);
  std::istringstream stream(bytes);
  // MD5Stream must digest from byte zero regardless, then restore this offset.
  stream.seekg(1234567);
  EXPECT_EQ(MD5DigestToStr(MD5Stream(stream)), DigestOf(bytes));
  EXPECT_EQ(stream.tellg(), 1234567);
  // Reading to the end must not leave eof or fail set on the stream.
  EXPECT_TRUE(stream.good());
}

}  // namespace
}  // namespace sorrel
