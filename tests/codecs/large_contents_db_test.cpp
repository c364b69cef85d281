// Large contents through the reference database: files above the threshold compressed in
// pieces and stored with blob writes, read back through the draft view procedure in pieces
// (incremental blob reads) and expanded as a stream. The threshold and pieces are made small
// so that the fixtures stay small.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "codecs/codec_test_data.h"
#include "codecs/contents_codec.h"
#include "codecs/file_hash.h"
#include "codecs/parallel_compression.h"
#include "codecs/zt_zip.h"
#include "common/debug_log.h"
#include "db/large_value.h"
#include "db/result_set.h"
#include "db/stored_proc.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

using testing::ReadFileBytes;
using testing::TestDatabase;
using testing::WriteFileBytes;

// The id of the one draft row that the constructor inserts and that every query reads.
constexpr const char* kDocId = "20150204090503007";
// 64 KiB is 65536 bytes, so the threshold of four pieces is 262144 bytes.
constexpr size_t kPiece = size_t{64} << 10;
constexpr size_t kThreshold = 4 * kPiece;
// The hash FieldSaveToFile returns when a value fails to expand and the target is left empty.
constexpr const char* kEmptyFileHash = "D41D8CD98F00B204E9800998ECF8427E";

// Half text, half random bytes: compresses to a bit more than half.
std::string Mixed(size_t size) {
  // With random bytes making up half, the stored stream stays at a bit over half the size;
  // TextLike alone shrinks far below the threshold.
  std::string bytes = testing::TextLike(size / 2) + testing::RandomBytes(size - size / 2);
  return bytes;
}

class LargeContentsDbTest : public ::testing::Test {
 protected:
  LargeContentsDbTest() : log_(db_.env(), kWebUtlsLogName) {
    // The sizes are set before any row is stored. The destructor restores the defaults because the
    // setting outlives the fixture.
    db::SetLargeValueSizes(kThreshold, kPiece);
    db_.SetDebugMode(true);
    db_.Exec(std::string("INSERT INTO DocumentDrafts (DocumentID) VALUES ('") + kDocId + "')");
  }
  ~LargeContentsDbTest() override {
    db::SetLargeValueSizes(db::kDefaultLargeValueThreshold, db::kDefaultLargeValuePieceSize);
  }

  std::unique_ptr<db::ResultSet> DraftRow() {
    return db_.cn().OpenQuery(std::string("SELECT DocumentID, DocumentBinary, SizeOrg, SizeComp "
                                          "FROM DocumentDrafts WHERE DocumentID = '") + kDocId + "'",
                              false);
  }

  // Checks the file in through the contents codec.
  void StoreFile(const std::string& bytes) {
    // The source sits in upload, the folder searched afterwards for leftover ".part-" work files.
    const std::string source = db_.dir().File("upload/Plan[" + std::string(kDocId) + "].bin");
    std::filesystem::create_directories(db_.dir().File("upload"));
    WriteFileBytes(source, bytes);
    auto row = DraftRow();
    row->EditRow();
    ASSERT_TRUE(FileLoadToField(log_, source, *row, "DocumentBinary", "SizeOrg", "SizeComp"));
    row->PostRow();
  }

  // Sets an already compressed value directly, bypassing the codec, and leaves SizeComp as it was.
  void StoreValue(const std::string& stored, int64_t size_org) {
    auto row = DraftRow();
    row->EditRow();
    row->SetField("DocumentBinary", db::Value::Blob(stored));
    row->SetField("SizeOrg", db::Value::Integer(size_org));
    row->PostRow();
  }

  std::string StoredValue() {
    // BytesOf reads the whole value, including when the query hands it over in pieces.
    return testing::BytesOf(db_.cn().OpenQuery("SELECT DocumentBinary FROM DocumentDrafts", true)->Field(0));
  }

  struct Written {
    std::string hash;
    bool read_in_pieces;
  };
  // Writes the draft into the file through the draft view procedure, as GetDraft does.
  Written WriteDraft(const std::string& target) {
    // Refresh comes before SetParam and Open.
    db::StoredProc view(db_.cn(), "uspDocumentDraftView;1");
    view.Refresh();
    view.SetParam("@DocID", db::Value::Text(kDocId));
    view.Open();
    Written written;
    // Read before saving: the field has a source only when the value comes through incremental
    // blob reads.
    written.read_in_pieces = view.Result().Field("DocumentBinary").source() != nullptr;
    written.hash = FieldSaveToFile(log_, target, view.Result(), "DocumentBinary");
    return written;
  }

  std::string LogText() {
    // Empty when nothing has been logged yet.
    return std::filesystem::exists(log_.Path()) ? ReadFileBytes(log_.Path()) : std::string();
  }

  TestDatabase db_;
  DebugLog log_;
};

TEST_F(LargeContentsDbTest, FilesAroundTheThresholdRoundTripAndZlibReadsWhatIsStored) {
  const struct {
    const char* kind;
    std::string bytes;
  } kFiles[] = {
      {"one byte", "x"},
      {"threshold - 1", Mixed(kThreshold - 1)},
      {"threshold", Mixed(kThreshold)},
      {"threshold + 1", Mixed(kThreshold + 1)},
      {"no multiple of the piece", Mixed(7 * kPiece + 4321)},
      {"incompressible", testing::RandomBytes(5 * kPiece + 17, 9)},
      {"text: small stored, large expanded", testing::TextLike(9 * kPiece + 3)},
  };
  for (const auto& f : kFiles) {
    StoreFile(f.bytes);
    const std::string stored = StoredValue();
    EXPECT_EQ(stored.substr(0, 2), "\x78\x9C") << f.kind;
    EXPECT_TRUE(testing::ZlibUncompress(stored, f.bytes.size()) == f.bytes) << f.kind << ": zlib reads it";
    EXPECT_EQ(db_.Scalar("SELECT SizeOrg FROM DocumentDrafts"), std::to_string(f.bytes.size())) << f.kind;
    EXPECT_EQ(db_.Scalar("SELECT SizeComp FROM DocumentDrafts"), std::to_string(stored.size())) << f.kind;

    const std::string target = db_.dir().File("drafts/plan.bin");
    const Written written = WriteDraft(target);
    // Reading in pieces depends on the stored size, not the content's. The text of 589827 bytes
    // stores below 262144 and is read whole; 327697 random bytes store above it and are read in
    // pieces.
    EXPECT_EQ(written.read_in_pieces, stored.size() >= kThreshold) << f.kind;
    EXPECT_TRUE(ReadFileBytes(target) == f.bytes) << f.kind;
    EXPECT_EQ(written.hash, GetFileHash(target)) << f.kind;
  }
  // The work files of the check-ins are gone.
  for (const auto& entry : std::filesystem::directory_iterator(db_.dir().File("upload"))) {
    // ".part-" marks the work files that check-ins compress into.
    EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
  }
  // An empty file stores nothing.
  StoreFile("");
  // The empty file leaves the row as the text case left it, so SizeOrg is still 589827.
  EXPECT_EQ(db_.Scalar("SELECT SizeOrg FROM DocumentDrafts"), std::to_string(9 * kPiece + 3));
}

TEST_F(LargeContentsDbTest, StreamsOfOtherZlibWritersAreReadInPieces) {
  // 655459 mixed bytes store at a bit over half their size, above 262144, so both levels are read
  // in pieces.
  const std::string content = Mixed(10 * kPiece + 99);
  for (int level : {1, 9}) {
    StoreValue(testing::Compress2(content, level), static_cast<int64_t>(content.size()));
    const Written written = WriteDraft(db_.dir().File("level.bin"));
    EXPECT_TRUE(written.read_in_pieces);
    EXPECT_TRUE(ReadFileBytes(db_.dir().File("level.bin")) == content) << "level " << level;
  }
}

TEST_F(LargeContentsDbTest, CorruptAndTruncatedValuesFailAsOnTheWholePath) {
  const std::string content = Mixed(20 * kPiece);
  const std::string stored = CompressStream(content);
  std::string corrupt = stored;
  // XOR with 0x55 flips four bits of a byte in the middle.
  corrupt[stored.size() / 2] ^= 0x55;
  // The stream is corrupted, cut at half, and cut one byte short; the last loses part of the
  // trailing checksum.
  const std::string kValues[] = {corrupt, stored.substr(0, stored.size() / 2),
                                 stored.substr(0, stored.size() - 1)};
  for (const std::string& value : kValues) {
    std::string whole_error;
    // The whole-buffer expansion yields the error text that the in-pieces path must log too.
    try {
      ExpandStream(value);
    } catch (const ZlibError& e) {
      whole_error = e.what();
    }
    ASSERT_FALSE(whole_error.empty());
    StoreValue(value, static_cast<int64_t>(content.size()));
    const std::string target = db_.dir().File("doc.bin");
    WriteFileBytes(target, "an older copy");
    const Written written = WriteDraft(target);
    EXPECT_TRUE(written.read_in_pieces);
    EXPECT_EQ(written.hash, kEmptyFileHash) << whole_error;
    EXPECT_EQ(ReadFileBytes(target), "") << whole_error;
    // The log must hold that text after a space and before CR LF, so both paths report the same
    // error.
    EXPECT_NE(LogText().find(" " + whole_error + "\r\n"), std::string::npos) << whole_error;
  }
}

// Pieces large enough that libdeflate cuts each into several blocks, read in odd amounts:
// one zlib stream that zlib reads, whatever the cut.
TEST(CompressInPiecesTest, PiecesOfManyBlocksMakeOneZlibStream) {
  // The content is 3682361 mixed bytes followed by 1048576 bytes of text, 4730937 in all.
  const std::string content = Mixed((size_t{7} << 20) / 2 + 12345) + testing::TextLike(1 << 20);
  for (const size_t piece : {size_t{1} << 20, kPiece}) {
    size_t offset = 0;
    std::string stored;
    const CompressedSizes sizes = CompressInPieces(
        [&](char* buffer, size_t capacity) {
          // At most 70001 bytes per call, so reads never line up with piece borders. A return of 0
          // after the last byte ends the input.
          const size_t count = std::min({capacity, content.size() - offset, size_t{70001}});
          content.copy(buffer, count, offset);
          offset += count;
          return count;
        },
        [&](std::string_view bytes) { stored += bytes; }, piece);
    EXPECT_EQ(sizes.input, content.size());
    EXPECT_EQ(sizes.stored, stored.size());
    EXPECT_TRUE(testing::ZlibUncompress(stored, content.size()) == content) << "piece " << piece;
    // The stored stream may be at most 1% larger than compress2's output at level 6.
    EXPECT_LE(stored.size(), testing::Compress2(content, 6).size() * 101 / 100) << "piece " << piece;
  }
}

}  // namespace
}  // namespace sorrel
