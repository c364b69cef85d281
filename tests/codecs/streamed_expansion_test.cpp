// The streamed expansion's two decoders: ISA-L's first pass and zlib, which goes on from
// where ISA-L stopped and judges what ISA-L does not end cleanly. Both give the same pieces
// and the same trailing count for every stream zlib reads, and zlib's texts for the rest.
#include "codecs/streamed_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_test_data.h"
#include "codecs/zt_zip.h"
#include "db/blob_source.h"

namespace sorrel {
namespace {

using testing::Compress2;
using testing::RandomBytes;
using testing::TextLike;

constexpr size_t kPiece = 4096;
constexpr size_t kLimit = size_t{1} << 30;

struct Expanded {
  std::string bytes;
  std::vector<size_t> piece_sizes;
  StreamedExpansion result;
};

template <typename Expand>
Expanded Collect(const std::string& stored, Expand expand) {
  Expanded out;
  db::MemoryBlobSource source(stored);
  out.result = expand(source, [&out](std::string piece) {
    out.piece_sizes.push_back(piece.size());
    out.bytes += piece;
    return true;
  });
  return out;
}

Expanded InPieces(const std::string& stored, size_t limit = kLimit) {
  return Collect(stored, [limit](db::BlobSource& source, const ExpandedPieceSink& sink) {
    return ExpandInPieces(source, limit, kPiece, sink);
  });
}

Expanded ByZlib(const std::string& stored, uint64_t skip = 0) {
  return Collect(stored, [skip](db::BlobSource& source, const ExpandedPieceSink& sink) {
    return ExpandWithZlib(source, kLimit, kPiece, sink, skip);
  });
}

// Text and random halves, so that the stream has both coded and stored blocks.
std::string Mixed(size_t size) { return TextLike(size / 2) + RandomBytes(size - size / 2); }

TEST(StreamedExpansionTest, ReadsWhatZlibReadsInTheSamePiecesWithTheSameTrailingCount) {
  const std::string content = Mixed(10 * kPiece + 123);
  for (const int level : {0, 1, 6, 9}) {
    for (const size_t trailing : {0, 1, 3, 4, 5, 9, 5000}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", trailing " + std::to_string(trailing));
      const std::string stored = Compress2(content, level) + std::string(trailing, 'Z');
      const Expanded fast = InPieces(stored);
      const Expanded zlib = ByZlib(stored);
      EXPECT_EQ(fast.bytes, content);
      EXPECT_EQ(fast.bytes, zlib.bytes);
      EXPECT_EQ(fast.piece_sizes, zlib.piece_sizes);
      EXPECT_EQ(fast.result.trailing_bytes, trailing);
      EXPECT_EQ(zlib.result.trailing_bytes, trailing);
      EXPECT_EQ(fast.result.size, content.size());
    }
  }
}

TEST(StreamedExpansionTest, ZlibGoesOnAfterTheBytesAlreadyHandedOn) {
  const std::string content = Mixed(5 * kPiece + 77);
  const std::string stored = Compress2(content, 6);
  for (const uint64_t skip : {uint64_t{0}, uint64_t{1}, uint64_t{kPiece}, uint64_t{2 * kPiece + 5},
                              uint64_t{content.size() - 1}, uint64_t{content.size()}}) {
    SCOPED_TRACE("skip " + std::to_string(skip));
    const Expanded rest = ByZlib(stored, skip);
    EXPECT_EQ(rest.bytes, content.substr(skip));
    EXPECT_EQ(rest.result.size, content.size());
  }
}

// Damage late in the stream, after pieces went out: the first pass stops, zlib reads the
// stream again and fails with its own text, as the whole path does.
TEST(StreamedExpansionTest, AStreamDamagedAfterSomePiecesFailsWithZlibsText) {
  const std::string content = Mixed(12 * kPiece);
  const std::string stored = Compress2(content, 6);
  std::string bad_checksum = stored;
  bad_checksum.back() ^= 1;
  std::string bad_data = stored;
  bad_data[stored.size() / 4] ^= 0x55;  // inside the coded (text) half
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {{"checksum", bad_checksum},
               {"data", bad_data},
               {"cut short", stored.substr(0, stored.size() * 3 / 4)},
               {"one byte short", stored.substr(0, stored.size() - 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string zlib_text, fast_text;
    try {
      ByZlib(c.stored);
    } catch (const ZlibError& e) {
      zlib_text = e.what();
    }
    try {
      InPieces(c.stored);
    } catch (const ZlibError& e) {
      fast_text = e.what();
    }
    EXPECT_FALSE(zlib_text.empty());
    EXPECT_EQ(fast_text, zlib_text);
  }
}

TEST(StreamedExpansionTest, TheLimitFailsWithItsTextWhereZlibPassesIt) {
  const std::string content = TextLike(6 * kPiece);
  const std::string stored = Compress2(content, 6);
  try {
    InPieces(stored, 3 * kPiece + 1);
    FAIL() << "no limit";
  } catch (const ExpansionLimitExceeded& e) {
    EXPECT_EQ(std::string(e.what()), ExpansionLimitError(3 * kPiece + 1).what());
  }
  EXPECT_EQ(InPieces(stored, content.size()).bytes, content);
}

}  // namespace
}  // namespace sorrel
