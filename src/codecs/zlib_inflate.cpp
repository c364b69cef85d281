#include "codecs/zlib_inflate.h"

#include <algorithm>
#include <climits>

#include "codecs/zt_zip.h"

namespace sorrel {
namespace {

// zlib counts in uInt: longer buffers are handed over in pieces of at most this size.
constexpr size_t kMaxPiece = UINT_MAX;

// A ZlibInflater that inflates into a LargeBuffer.
class InflateStream {
 public:
  // Inflates from in[in_pos..] into out[out_pos..capacity) as far as one call goes and
  // advances both positions. Returns zlib's code.
  int Step(std::string_view in, size_t& in_pos, LargeBuffer& out, size_t& out_pos) {
    z_stream& z = inflater_.stream();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + in_pos));
    z.avail_in = static_cast<uInt>(std::min(in.size() - in_pos, kMaxPiece));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + out_pos);
    z.avail_out = static_cast<uInt>(std::min(out.capacity() - out_pos, kMaxPiece));
    const uInt in_given = z.avail_in, out_given = z.avail_out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    in_pos += in_given - z.avail_in;
    out_pos += out_given - z.avail_out;
    return rc;
  }

 private:
  ZlibInflater inflater_;
};

}  // namespace

ZlibInflater::ZlibInflater(int window_bits) {
  const int rc = inflateInit2(&z_, window_bits);
  if (rc != Z_OK) ThrowZlibError(rc);
}

LargeBuffer InflateWithZlib(std::string_view source, size_t max_size, size_t first_capacity,
                            size_t* trailing_bytes) {
  InflateStream stream;
  // One byte beyond the limit shows that the stream would go past it.
  const size_t capacity_limit = max_size + 1;
  LargeBuffer out(std::clamp<size_t>(first_capacity, 1, capacity_limit));
  size_t in_pos = 0, out_pos = 0;
  for (;;) {
    if (out_pos == out.capacity()) {
      if (out.capacity() >= capacity_limit) throw ExpansionLimitError(max_size);
      out.Reserve(std::min(out.capacity() * 2, capacity_limit));
    }
    const int rc = stream.Step(source, in_pos, out, out_pos);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && in_pos == source.size() && out_pos < out.capacity()) {
      ThrowZlibError(Z_BUF_ERROR);  // all input used, room left, no end: the stream is cut short
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) ThrowZlibError(rc);  // "data error", "need dictionary", ...
  }
  if (out_pos > max_size) throw ExpansionLimitError(max_size);
  if (trailing_bytes != nullptr) *trailing_bytes = source.size() - in_pos;
  out.SetSize(out_pos);
  return out;
}

}  // namespace sorrel
