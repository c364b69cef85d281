/*
 * Tests the contents codec without a database. FileLoadToField compresses a file into an edited
 * in-memory row, and the fixture captures that row when it is posted. FieldSaveToFile expands a
 * stored value back into a file and returns the file's hash. Each case checks the stored bytes,
 * the size fields, the written file and the exact lines of the debug log, which TakeLog reads and
 * clears after every step. The test parameter selects the whole-buffer path or the in-pieces path.
 * SaveLines builds the expected log for either path, because the two paths put error lines on
 * different sides of the last runlevel line.
 */
#include "codecs/contents_codec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <optional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "codecs/codec_test_data.h"

#include "codecs/file_hash.h"
#include "codecs/posix_file.h"
#include "codecs/zt_zip.h"
#include "common/debug_log.h"
#include "db/large_value.h"
#include "db/result_set.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using testing::Compress2;
using testing::RandomBytes;
using testing::TextLike;
using testing::ZlibUncompress;
using db::ResultSet;
using db::Row;
using db::Value;
using testing::FakeEnv;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// A folder for files and a debug log, and rows shaped like the check-in procedure's. Every
// case runs twice: on the whole-buffer path, and with a threshold of one byte, so that every
// content moves in pieces (compressed into a work file, expanded as a stream).
class ContentsCodecTest : public ::testing::TestWithParam<bool> {
 protected:
  // Creates the folder that the env was given as its log folder. With the in-pieces parameter, the
  // threshold drops to one byte before any value is made, so every content moves in pieces.
  ContentsCodecTest() : env_(dir_.path(), dir_.File("log")), log_(env_, kWebUtlsLogName) {
    std::filesystem::create_directory(dir_.File("log"));
    if (InPieces()) db::SetLargeValueSizes(1, 0);
  }
  ~ContentsCodecTest() override {
    // SetLargeValueSizes is a free setting that outlives the fixture, so each case restores the
    // defaults for the tests that run after it.
    db::SetLargeValueSizes(db::kDefaultLargeValueThreshold, db::kDefaultLargeValuePieceSize);
  }

  static bool InPieces() { return GetParam(); }

  // One row (value, size-org, size-comp) whose posting is recorded in posted_.
  std::unique_ptr<ResultSet> StoreRow(Value binary = Value(), Value size_org = Value::Integer(7),
                                      Value size_comp = Value::Integer(8)) {
    // The callback receives the edited row at PostRow and keeps a copy in posted_. The default
    // sizes 7 and 8 are markers that show whether a case touched the size fields.
    return std::make_unique<ResultSet>(
        std::vector<std::string>{"DocumentBinary", "SizeOrg", "SizeComp"},
        std::vector<Row>{{std::move(binary), std::move(size_org), std::move(size_comp)}},
        [this](const std::vector<std::string>&, const Row&, const Row& edited) { posted_ = edited; });
  }

  // A read-only row holding a stored value, with "SizeOrg" when given.
  static std::unique_ptr<ResultSet> ViewRow(std::string stored, std::optional<int64_t> size_org = {}) {
    if (!size_org) {
      return std::make_unique<ResultSet>(std::vector<std::string>{"DocumentBinary"},
                                         std::vector<Row>{{Value::Blob(std::move(stored))}});
    }
    return std::make_unique<ResultSet>(
        std::vector<std::string>{"DocumentBinary", "SizeOrg"},
        std::vector<Row>{{Value::Blob(std::move(stored)), Value::Integer(*size_org)}});
  }

  // The log's lines without their time stamps; the log starts over.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(log_.Path())) return lines;
    std::istringstream in(ReadFileBytes(log_.Path()));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The stripped prefix is 20 characters: 10 for the date, a space, 8 for the time and another
      // space.
      lines.push_back(line.substr(20));  // "dd.mm.yyyy hh:nn:ss "
    }
    // Removing the file means the next TakeLog sees only lines written after this call.
    std::filesystem::remove(log_.Path());
    return lines;
  }

  // The lines of a FieldSaveToFile with the given errors; in pieces they come once the
  // stream has been written, after "runlevel: 5".
  static std::vector<std::string> SaveLines(const std::string& path, std::vector<std::string> errors = {}) {
    std::vector<std::string> lines = {"FieldSaveToFile - runlevel: 1", "FieldSaveToFile - runlevel: 2",
                                      "FieldSaveToFile - runlevel: 3", "FieldSaveToFile - runlevel: 4"};
    // For one error, the in-pieces list reads runlevels 1 to 4, then runlevel 5, then the error.
    // On the whole path the error comes before runlevel 5.
    if (InPieces()) lines.push_back("FieldSaveToFile - runlevel: 5" + path);
    lines.insert(lines.end(), errors.begin(), errors.end());
    if (!InPieces()) lines.push_back("FieldSaveToFile - runlevel: 5" + path);
    return lines;
  }

  TempDir dir_;
  FakeEnv env_;
  DebugLog log_;
  std::optional<Row> posted_;
};

TEST_P(ContentsCodecTest, FilesRoundTripThroughTheStoredForm) {
  const struct {
    const char* name;
    std::string bytes;
  } kFiles[] = {
      {"letter.txt", TextLike(6000)},
      {"photo.jpg", RandomBytes(50000)},  // already compressed: grows a little
      {"one.bin", "x"},
  };
  for (const auto& f : kFiles) {
    const std::string source = dir_.File(f.name);
    WriteFileBytes(source, f.bytes);
    auto row = StoreRow();
    row->EditRow();
    ASSERT_TRUE(FileLoadToField(log_, source, *row, "DocumentBinary", "SizeOrg", "SizeComp")) << f.name;
    row->PostRow();
    ASSERT_TRUE(posted_.has_value());
    // BytesOf reads through the source when the value is held in pieces, so the same checks cover
    // both paths.
    const std::string stored = testing::BytesOf((*posted_)[0]);
    // A source appears only with the one-byte threshold, and then even for the one-byte file.
    EXPECT_EQ((*posted_)[0].source() != nullptr, InPieces()) << f.name;
    EXPECT_EQ((*posted_)[0].kind(), Value::Kind::kBlob);
    EXPECT_EQ((*posted_)[1].AsInt64(), static_cast<int64_t>(f.bytes.size())) << f.name;
    EXPECT_EQ((*posted_)[2].AsInt64(), static_cast<int64_t>(stored.size())) << f.name;
    // 0x78 0x9C are the header bytes of a zlib stream at the default level.
    EXPECT_EQ(stored.substr(0, 2), "\x78\x9C") << f.name;
    // Inflating with zlib itself, with the original size as the limit, shows that the stored value
    // is a plain zlib stream.
    EXPECT_TRUE(ZlibUncompress(stored, f.bytes.size()) == f.bytes) << f.name << ": zlib reads it";
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});

    // The folders under out do not exist yet, so saving has to create them as well.
    const std::string target = dir_.File("out/" + std::string(f.name) + "/deeper/" + f.name);
    // The hash answered is the file's, computed while it was written.
    const std::string hash = FieldSaveToFile(log_, target, *row, "DocumentBinary");
    EXPECT_EQ(hash, GetFileHash(target)) << f.name;
    EXPECT_EQ(ReadFileBytes(target), f.bytes) << f.name;
    EXPECT_EQ(TakeLog(), SaveLines(target));
  }
}

TEST_P(ContentsCodecTest, EmptyMissingAndUnreadableFilesChangeNothing) {
  WriteFileBytes(dir_.File("empty.txt"), "");
  WriteFileBytes(dir_.File("locked.doc"), "content");
  WriteFileBytes(dir_.File("unreadable.doc"), "content");
  ::chmod(dir_.File("unreadable.doc").c_str(), 0);
  // holder keeps an exclusive flock on locked.doc until the test ends, so loading that file fails.
  UniqueFd holder(::open(dir_.File("locked.doc").c_str(), O_RDWR));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);

  const struct {
    const char* name;
    bool result;
  } kCases[] = {{"empty.txt", true}, {"missing.txt", true}, {"locked.doc", false}, {"unreadable.doc", false}};
  for (const auto& c : kCases) {
    // Root can read a file with mode 0, so the unreadable case is skipped when running as root.
    if (std::string(c.name) == "unreadable.doc" && ::geteuid() == 0) continue;
    // The old blob and the marker sizes 7 and 8 must survive every case, whether the call returns
    // true or false.
    auto row = StoreRow(Value::Blob("old"));
    row->EditRow();
    EXPECT_EQ(FileLoadToField(log_, dir_.File(c.name), *row, "DocumentBinary", "SizeOrg", "SizeComp"), c.result)
        << c.name;
    EXPECT_EQ(row->Field("DocumentBinary").bytes(), "old") << c.name;
    EXPECT_EQ(row->Field("SizeOrg").AsInt64(), 7) << c.name;
    EXPECT_EQ(row->Field("SizeComp").AsInt64(), 8) << c.name;
  }
  // None of the four outcomes, including the two failures, writes a log line.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

TEST_P(ContentsCodecTest, FilesOf2GiBAndMoreAreRefused) {
  const std::string big = dir_.File("big.iso");
  {
    UniqueFd fd(::open(big.c_str(), O_WRONLY | O_CREAT, 0644));
    // 2^31 bytes is 2147483648, the count that the refusal line must show.
    ASSERT_EQ(::ftruncate(fd.get(), off_t{1} << 31), 0);  // sparse: takes no room
  }
  auto row = StoreRow();
  row->EditRow();
  EXPECT_FALSE(FileLoadToField(log_, big, *row, "DocumentBinary", "SizeOrg", "SizeComp"));
  EXPECT_EQ(row->Field("SizeOrg").AsInt64(), 7);
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  // rfind with position 0 checks that the line starts with this text. Whatever follows the byte
  // count is not checked.
  EXPECT_EQ(log[0].rfind("FileLoadToField - refused: File too large (2147483648 bytes", 0), 0u) << log[0];
}

TEST_P(ContentsCodecTest, SizeFieldsAreOptionalAndAFieldThatCannotBeSetIsLogged) {
  WriteFileBytes(dir_.File("a.txt"), "abc");
  auto row = StoreRow();
  row->EditRow();
  // Empty names for both size fields mean only the blob is set, so SizeOrg keeps its marker 7.
  EXPECT_TRUE(FileLoadToField(log_, dir_.File("a.txt"), *row, "DocumentBinary", "", ""));
  EXPECT_EQ(ExpandStream(testing::BytesOf(row->Field("DocumentBinary"))), "abc");
  EXPECT_EQ(row->Field("SizeOrg").AsInt64(), 7);

  // The size-org field is set before the missing one fails; the blob is not reached.
  row = StoreRow(Value::Blob("old"));
  row->EditRow();
  // The call still returns true although a field could not be set. SizeOrg becomes 3, the length
  // of "abc", and the failure shows only in the log.
  EXPECT_TRUE(FileLoadToField(log_, dir_.File("a.txt"), *row, "DocumentBinary", "SizeOrg", "NoSuchField"));
  EXPECT_EQ(row->Field("SizeOrg").AsInt64(), 3);
  EXPECT_EQ(row->Field("DocumentBinary").bytes(), "old");
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Error in saving attachment: ", 0), 0u) << log[0];
}

TEST_P(ContentsCodecTest, ValuesOfOtherZlibWritersAreRead) {
  const std::string text = TextLike(40000);
  // Levels 1, 9 and the default give streams with different header bytes and block choices, so
  // reading must not depend on how the codec itself writes.
  for (int level : {1, 9, Z_DEFAULT_COMPRESSION}) {
    const std::string target = dir_.File("level" + std::to_string(level) + ".txt");
    FieldSaveToFile(log_, target, *ViewRow(Compress2(text, level), 40000), "DocumentBinary");
    EXPECT_EQ(ReadFileBytes(target), text) << "level " << level;
    EXPECT_EQ(TakeLog(), SaveLines(target));
  }
}

TEST_P(ContentsCodecTest, BadValuesGiveAnEmptyFileAndZlibsErrorText) {
  const std::string text = TextLike(20000);
  // CompressStream is the codec's own writer; the damaged variants below start from its output.
  const std::string stored = CompressStream(text);
  std::string bad_header = stored;
  // A changed first byte no longer passes zlib's header check.
  bad_header[0] = 0x79;
  std::string bad_checksum = stored;
  // The last four bytes of a zlib stream hold its Adler-32 checksum. Flipping one bit there leaves
  // the data readable but makes the check fail.
  bad_checksum[stored.size() - 2] ^= 0x10;
  const struct {
    const char* kind;
    std::string value;
    std::optional<int64_t> size_org;
    const char* error;
  } kCases[] = {
      {"the file uncompressed", text, 20000, "data error"},
      {"bad header", bad_header, 20000, "data error"},
      {"wrong checksum", bad_checksum, 20000, "data error"},
      {"cut short", stored.substr(0, stored.size() - 10), 20000, "buffer error"},
  };
  for (const auto& c : kCases) {
    const std::string target = dir_.File("doc.txt");
    WriteFileBytes(target, "an older copy");
    // Every bad value replaces the older copy with an empty file, and the returned hash belongs to
    // that empty file.
    EXPECT_EQ(FieldSaveToFile(log_, target, *ViewRow(c.value, c.size_org), "DocumentBinary"),
              "D41D8CD98F00B204E9800998ECF8427E") << c.kind;  // the empty file's
    EXPECT_EQ(ReadFileBytes(target), "") << c.kind;
    // A stream cut short ends with the text "buffer error"; the other three cases end with "data
    // error".
    EXPECT_EQ(TakeLog(), SaveLines(target, {c.error})) << c.kind;
  }
  // An empty value is an empty file, without an error.
  FieldSaveToFile(log_, dir_.File("empty.txt"), *ViewRow(""), "DocumentBinary");
  EXPECT_EQ(ReadFileBytes(dir_.File("empty.txt")), "");
  EXPECT_EQ(TakeLog(), SaveLines(dir_.File("empty.txt")));
}

TEST_P(ContentsCodecTest, SizeOrgIsAHintAndBytesAfterTheStreamAreLeftOut) {
  const std::string text = TextLike(20000);
  const std::string stored = CompressStream(text);
  const struct {
    const char* kind;
    std::string value;
    std::optional<int64_t> size_org;
    std::vector<std::string> errors;
  } kCases[] = {
      {"SizeOrg far too small", stored, 100, {}},
      {"SizeOrg one short", stored, 19999, {}},
      {"SizeOrg too large", stored, 1 << 30, {}},
      {"SizeOrg negative", stored, -5, {}},
      {"a trailing zero byte", stored + std::string(1, '\0'), 20000, {"FieldSaveToFile - 1 bytes after the end of the stream ignored"}},
      {"trailing bytes and a small SizeOrg", stored + "junk", 100, {"FieldSaveToFile - 4 bytes after the end of the stream ignored"}},
  };
  for (const auto& c : kCases) {
    const std::string target = dir_.File("doc.txt");
    // SizeOrg is only a hint. Whether it is far too small (100), one short (19999), huge (2^30) or
    // negative (-5), all 20000 bytes come out and nothing is logged.
    FieldSaveToFile(log_, target, *ViewRow(c.value, c.size_org), "DocumentBinary");
    EXPECT_EQ(ReadFileBytes(target), text) << c.kind;
    // Bytes after the end of the stream are dropped and counted in the log: one zero byte logs 1,
    // "junk" logs 4, and a small SizeOrg at the same time changes nothing.
    EXPECT_EQ(TakeLog(), SaveLines(target, c.errors)) << c.kind;
  }
}

TEST_P(ContentsCodecTest, WriteFailuresAreLoggedAndOnlyAMissingFolderPartReachesTheCaller) {
  std::filesystem::create_directory(dir_.File("taken"));
  WriteFileBytes(dir_.File("plain"), "a file, not a folder");
  // A folder that cannot be made is no error of its own: the write fails and is logged.
  for (const std::string& target : {dir_.File("taken"), dir_.File("plain/doc.txt")}) {
    EXPECT_EQ(FieldSaveToFile(log_, target, *ViewRow(CompressStream("abc")), "DocumentBinary"), "");
    const std::vector<std::string> log = TakeLog();
    // Both paths log six lines: four runlevels, runlevel 5 at index 4, and the failure after it.
    // Here the error follows runlevel 5 even on the whole path, unlike the lists that SaveLines
    // builds.
    ASSERT_EQ(log.size(), 6u) << target;
    EXPECT_EQ(log[4], "FieldSaveToFile - runlevel: 5" + target);
    EXPECT_EQ(log[5].rfind("runlevel: 4 Cannot create file " + target, 0), 0u) << log[5];
  }

  // Two failures throw instead of being logged: a relative name with no folder part, and a field
  // name the row does not have.
  EXPECT_ANY_THROW(FieldSaveToFile(log_, "doc-without-folder.txt", *ViewRow(""), "DocumentBinary"));
  EXPECT_ANY_THROW(FieldSaveToFile(log_, dir_.File("doc.txt"), *ViewRow(""), "NoSuchField"));
}

// false selects the whole-buffer path and true the in-pieces path; the lambda turns them into the
// test-name suffixes Whole and InPieces.
INSTANTIATE_TEST_SUITE_P(BothPaths, ContentsCodecTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& in_pieces) {
                           return in_pieces.param ? "InPieces" : "Whole";
                         });

}  // namespace
}  // namespace sorrel
