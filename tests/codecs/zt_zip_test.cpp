#include "codecs/zt_zip.h"

#include <zlib.h>

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "codecs/codec_test_data.h"

namespace sorrel {
namespace {

using testing::Compress2;
using testing::RandomBytes;
using testing::TextLike;
using testing::ZlibUncompress;

uint32_t BigEndianTail(const std::string& bytes) {
  const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[bytes.size() - 4 + k])); };
  return at(0) << 24 | at(1) << 16 | at(2) << 8 | at(3);
}

TEST(ZtZipTest, StoredFormIsOneZlibStreamThatZlibReads) {
  const std::string kContents[] = {std::string(), std::string(1, 'x'), TextLike(300000),
                                   RandomBytes(200000), std::string(1 << 20, '\0')};
  for (const std::string& content : kContents) {
    const std::string stored = CompressStream(content);
    ASSERT_GE(stored.size(), 6u);
    EXPECT_EQ(static_cast<uint8_t>(stored[0]), 0x78);
    EXPECT_EQ(static_cast<uint8_t>(stored[1]), 0x9C);
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(content.data()),
                                static_cast<uInt>(content.size()));
    EXPECT_EQ(BigEndianTail(stored), adler) << content.size() << " bytes";
    EXPECT_EQ(ZlibUncompress(stored, content.size()), content) << content.size() << " bytes";
    // Within a few per cent of what zlib's default level stores (block framing where
    // nothing compresses, long runs); text below.
    const size_t zlib_size = Compress2(content, Z_DEFAULT_COMPRESSION).size();
    EXPECT_LE(stored.size(), zlib_size + zlib_size / 16 + 16) << content.size() << " bytes";
    EXPECT_EQ(ExpandStream(stored), content) << content.size() << " bytes";
    EXPECT_EQ(ExpandStream(stored, content.size(), content.size()), content) << "exact bound";
  }
  const std::string text = TextLike(300000);
  EXPECT_LE(CompressStream(text).size(), Compress2(text, Z_DEFAULT_COMPRESSION).size());
  // An already compressed file grows a little and still comes back.
  const std::string random = RandomBytes(100000);
  EXPECT_GT(CompressStream(random).size(), random.size());
}

// A stream as a writer that flushes after every small piece of input leaves it: many
// blocks, some of them empty stored blocks.
std::string ZlibManyFlushes(const std::string& text, size_t piece, int flush) {
  z_stream z = {};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return "deflateInit failed";
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + text.size() / piece * 16 + 64, '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  for (size_t at = 0; at < text.size(); at += piece) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
    z.avail_in = static_cast<uInt>(std::min(piece, text.size() - at));
    if (deflate(&z, flush) != Z_OK) return "deflate failed";
  }
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return "deflate failed";
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(ZtZipTest, ReadsStreamsOfOtherWriters) {
  const std::string text = TextLike(100000);
  for (int level : {0, 1, 6, 9}) {
    const std::string stored = Compress2(text, level);
    EXPECT_EQ(ExpandStream(stored), text) << "level " << level;
    EXPECT_EQ(ExpandStream(stored, text.size(), text.size()), text) << "level " << level << ", exact bound";
  }
  for (int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH}) {
    const std::string flushed = ZlibManyFlushes(text, 97, flush);
    ASSERT_GT(flushed.size(), Compress2(text, 6).size()) << "flush " << flush;
    EXPECT_EQ(ExpandStream(flushed), text) << "flush " << flush;
    EXPECT_EQ(ExpandStream(flushed, kMaxContentSize, 10), text) << "flush " << flush << ", short hint";
  }

  // A small window (9 bits) and another memory level and strategy.
  z_stream z = {};
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 9, 1, Z_FILTERED), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  EXPECT_EQ(ExpandStream(out), text);
}

TEST(ZtZipTest, RejectsAnythingButACompleteValidStream) {
  const std::string text = TextLike(20000);
  const std::string stored = CompressStream(text);
  std::string bad_header = stored;
  bad_header[1] = 0x00;
  std::string bad_data = stored;
  bad_data[2] = static_cast<char>(0xFF);  // a reserved block type
  std::string bad_checksum = stored;
  bad_checksum.back() = static_cast<char>(bad_checksum.back() ^ 1);
  std::string gzip_form;  // gzip's magic is no zlib header
  gzip_form = "\x1f\x8b\x08\x00" + stored;
  const struct {
    const char* kind;
    std::string value;
    const char* message;
  } kCases[] = {
      {"bad header", bad_header, "data error"},
      {"bad data", bad_data, "data error"},
      {"wrong checksum", bad_checksum, "data error"},
      {"cut short", stored.substr(0, stored.size() / 2), "buffer error"},
      {"checksum cut off", stored.substr(0, stored.size() - 1), "buffer error"},
      {"the file uncompressed", text, "data error"},
      {"gzip", gzip_form, "data error"},
  };
  for (const auto& c : kCases) {
    try {
      ExpandStream(c.value);
      ADD_FAILURE() << c.kind << " was accepted";
    } catch (const ZlibError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.kind;
    }
  }
  // Cut anywhere, with or without a hint, a stream is refused, never read as shorter content.
  const std::string small = CompressStream(TextLike(3000));
  for (size_t length = 1; length < small.size(); ++length) {
    EXPECT_THROW(ExpandStream(small.substr(0, length)), ZlibError) << "cut at " << length;
    EXPECT_THROW(ExpandStream(small.substr(0, length), kMaxContentSize, 3000), ZlibError) << "cut at " << length;
  }
}

TEST(ZtZipTest, BytesAfterACompleteStreamAreCountedNotRead) {
  const std::string text = TextLike(20000);
  const std::string stored = CompressStream(text);
  const struct {
    const char* kind;
    std::string value;
    size_t trailing;
  } kCases[] = {
      {"nothing after", stored, 0},
      {"a zero byte", stored + std::string(1, '\0'), 1},
      {"a second stream", stored + CompressStream("other"), CompressStream("other").size()},
      {"an empty value", "", 0},
  };
  for (const auto& c : kCases) {
    size_t trailing = 99;
    EXPECT_EQ(ExpandStream(c.value, kMaxContentSize, 0, &trailing), c.value.empty() ? "" : text) << c.kind;
    EXPECT_EQ(trailing, c.trailing) << c.kind;
  }
}

TEST(ZtZipTest, ZipBombStopsAtTheLimit) {
  // 256 MiB of zeros in about a megabyte; expanding it must stop at the limit.
  const std::string zeros(64 << 20, '\0');
  std::string bomb;
  {
    z_stream z = {};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    std::string out(2 << 20, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    for (int i = 0; i < 4; ++i) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = static_cast<uInt>(zeros.size());
      ASSERT_EQ(deflate(&z, i == 3 ? Z_FINISH : Z_NO_FLUSH), i == 3 ? Z_STREAM_END : Z_OK);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    bomb = out;
  }
  EXPECT_THROW(ExpandStream(bomb, 16 << 20), ZlibError);
  EXPECT_THROW(ExpandStream(bomb, 16 << 20, 16 << 20), ZlibError);
  // A hint far beyond what the input can expand to is not allocated up front.
  EXPECT_EQ(ExpandStream(CompressStream("abc"), kMaxContentSize, kMaxContentSize), "abc");
  // The limit is exact: a stream of exactly max_size bytes is fine, one byte more is not.
  const std::string stored = CompressStream(std::string(1000, 'a'));
  EXPECT_EQ(ExpandStream(stored, 1000).size(), 1000u);
  EXPECT_THROW(ExpandStream(stored, 999), ZlibError);
  // A hint is a first guess, never a limit: short or long, the whole stream comes back.
  for (size_t hint : {1, 10, 999, 1001, 1 << 20}) {
    EXPECT_EQ(ExpandStream(stored, kMaxContentSize, hint).size(), 1000u) << "hint " << hint;
  }
}

}  // namespace
}  // namespace sorrel
