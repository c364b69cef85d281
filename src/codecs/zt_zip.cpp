#include "codecs/zt_zip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "codecs/large_buffer.h"

namespace sorrel {
namespace {

constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
// zlib counts in uInt: longer buffers are handed over in pieces of at most this size.
constexpr size_t kMaxPiece = UINT_MAX;
// First output size of an expansion without a hint: a few times the input, as text and
// office files compress.
constexpr size_t kInitialRatio = 4;
constexpr size_t kMinInitialOutput = 64 * 1024;
// Deflate cannot expand one byte into more than 1032; a size hint beyond that is not
// trusted with memory up front.
constexpr size_t kMaxDeflateRatio = 1032;
// Output grows in steps of this size inside its reserved capacity, so only the bytes actually
// produced (and one step) become memory, not the whole reservation.
constexpr size_t kGrowStep = size_t{4} << 20;

[[noreturn]] void ThrowZlib(int code) { throw ZlibError(zError(code)); }

// Owns a z_stream set up for deflate or inflate; ends it on destruction.
class ZStream {
 public:
  enum class Mode { kDeflate, kInflate };

  explicit ZStream(Mode mode) : mode_(mode) {
    const int rc = mode == Mode::kDeflate
                       ? deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kWindowBits,
                                      kMemoryLevel, Z_DEFAULT_STRATEGY)
                       : inflateInit2(&z_, kWindowBits);
    if (rc != Z_OK) ThrowZlib(rc);
  }
  ~ZStream() { mode_ == Mode::kDeflate ? deflateEnd(&z_) : inflateEnd(&z_); }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  z_stream* get() { return &z_; }

  // Points the stream at the next pieces of input and output.
  void Feed(std::string_view in, size_t in_pos, std::string& out, size_t out_pos) {
    const size_t in_piece = std::min(in.size() - in_pos, kMaxPiece);
    const size_t out_piece = std::min(out.size() - out_pos, kMaxPiece);
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + in_pos));
    z_.avail_in = static_cast<uInt>(in_piece);
    z_.next_out = reinterpret_cast<Bytef*>(out.data() + out_pos);
    z_.avail_out = static_cast<uInt>(out_piece);
  }

 private:
  Mode mode_;
  z_stream z_ = {};
};

}  // namespace

std::string CompressStream(std::string_view source) {
  ZStream stream(ZStream::Mode::kDeflate);
  z_stream* z = stream.get();
  // Reserving deflateBound means the output never moves; its size follows the output.
  std::string out;
  ReserveLargeBuffer(out, deflateBound(z, static_cast<uLong>(source.size())));
  size_t in_pos = 0, out_pos = 0;
  for (;;) {
    if (out_pos == out.size()) {
      const size_t room = out.capacity() - out.size();
      ResizeLargeBuffer(out, out.size() + (room > 0 ? std::min(room, kGrowStep)
                                                    : out.size() / 2 + 64));
    }
    stream.Feed(source, in_pos, out, out_pos);
    const uInt in_given = z->avail_in, out_given = z->avail_out;
    const bool last_input = in_pos + in_given == source.size();
    const int rc = deflate(z, last_input ? Z_FINISH : Z_NO_FLUSH);
    in_pos += in_given - z->avail_in;
    out_pos += out_given - z->avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) ThrowZlib(rc);
  }
  out.resize(out_pos);
  return out;
}

std::string ExpandStream(std::string_view source, size_t max_size, size_t size_hint,
                         size_t* trailing_bytes) {
  if (trailing_bytes != nullptr) *trailing_bytes = 0;
  if (source.empty()) return {};
  ZStream stream(ZStream::Mode::kInflate);
  z_stream* z = stream.get();
  // One byte beyond the limit shows that the stream would go past it.
  const size_t capacity_limit = max_size + 1;
  const size_t guess = size_hint > 0 ? size_hint + 1
                                     : std::max(source.size() * kInitialRatio, kMinInitialOutput);
  const size_t possible = source.size() * kMaxDeflateRatio + kMinInitialOutput;
  std::string out;
  ReserveLargeBuffer(out, std::min({guess, possible, capacity_limit}));
  size_t in_pos = 0, out_pos = 0;
  for (;;) {
    if (out_pos == out.size()) {
      if (out.size() >= capacity_limit) {
        throw ZlibError("expanded size exceeds the limit of " + std::to_string(max_size) + " bytes");
      }
      // Grow inside the reservation a step at a time; only a full reservation moves.
      if (out.size() == out.capacity()) {
        ReserveLargeBuffer(out, std::min(out.capacity() * 2, capacity_limit));
      }
      ResizeLargeBuffer(out, std::min(out.size() + kGrowStep, out.capacity()));
    }
    stream.Feed(source, in_pos, out, out_pos);
    const uInt in_given = z->avail_in, out_given = z->avail_out;
    const int rc = inflate(z, Z_NO_FLUSH);
    in_pos += in_given - z->avail_in;
    out_pos += out_given - z->avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && in_pos == source.size() && out_pos < out.size()) {
      ThrowZlib(Z_BUF_ERROR);  // all input used, room left, no end: the stream is cut short
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) ThrowZlib(rc);  // "data error", "need dictionary", ...
  }
  if (out_pos > max_size) {
    throw ZlibError("expanded size exceeds the limit of " + std::to_string(max_size) + " bytes");
  }
  if (trailing_bytes != nullptr) *trailing_bytes = source.size() - in_pos;
  out.resize(out_pos);
  return out;
}

}  // namespace sorrel
