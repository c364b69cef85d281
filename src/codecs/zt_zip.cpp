#include "codecs/zt_zip.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "codecs/zlib_inflate.h"

namespace sorrel {
namespace {

// zlib's default level, which the stored form is written at; libdeflate's level 6 stores
// no more than zlib's and marks its header the same way (0x78 0x9C).
constexpr int kLevel = 6;
// First output size of an expansion without a hint: a few times the input, as text and
// office files compress.
constexpr size_t kInitialRatio = 4;
constexpr size_t kMinInitialOutput = 64 * 1024;
// Deflate cannot expand one byte into more than 1032; a size hint beyond that is not
// trusted with memory up front.
constexpr size_t kMaxDeflateRatio = 1032;

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The room an expansion starts with: the hint when there is one, else a few times the
// input; never more than the input can expand to, nor than the limit.
size_t FirstGuess(size_t source_size, size_t max_size, size_t size_hint) {
  const size_t guess = size_hint > 0 ? size_hint : std::max(source_size * kInitialRatio, kMinInitialOutput);
  const size_t possible = source_size * kMaxDeflateRatio + kMinInitialOutput;
  return std::min({guess, possible, max_size});
}

}  // namespace

void ThrowZlibError(int code) { throw ZlibError(zError(code)); }

ExpansionLimitExceeded ExpansionLimitError(size_t max_size) {
  return ExpansionLimitExceeded("expanded size exceeds the limit of " + std::to_string(max_size) + " bytes");
}

LargeBuffer CompressToBuffer(std::string_view source) {
  const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
      libdeflate_alloc_compressor(kLevel));
  if (!compressor) ThrowZlibError(Z_MEM_ERROR);
  LargeBuffer out(libdeflate_zlib_compress_bound(compressor.get(), source.size()));
  const size_t size = libdeflate_zlib_compress(compressor.get(), source.data(), source.size(),
                                               out.data(), out.capacity());
  if (size == 0) ThrowZlibError(Z_BUF_ERROR);  // cannot happen within the bound
  out.SetSize(size);
  return out;
}

LargeBuffer ExpandToBuffer(std::string_view source, size_t max_size, size_t size_hint,
                           size_t* trailing_bytes) {
  if (trailing_bytes != nullptr) *trailing_bytes = 0;
  if (source.empty()) return {};
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) ThrowZlibError(Z_MEM_ERROR);
  const size_t first = FirstGuess(source.size(), max_size, size_hint);
  LargeBuffer out(std::max<size_t>(first, 1));
  for (;;) {
    size_t used = 0, produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor.get(), source.data(), source.size(), out.data(), out.capacity(), &used, &produced);
    if (result == LIBDEFLATE_SUCCESS) {
      if (trailing_bytes != nullptr) *trailing_bytes = source.size() - used;
      out.SetSize(produced);
      return out;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
      // libdeflate refuses it: zlib reads what it can and words what it cannot.
      return InflateWithZlib(source, max_size, first + 1, trailing_bytes);
    }
    if (out.capacity() >= max_size) throw ExpansionLimitError(max_size);
    // The guess was short: start again with more room. The old room goes first, so that
    // only one attempt's pages are memory at a time.
    const size_t more = std::min(std::max(out.capacity() * 2, source.size() * kInitialRatio), max_size);
    out.Release();
    out.Reserve(more);
  }
}

std::string CompressStream(std::string_view source) {
  return std::string(CompressToBuffer(source).view());
}

std::string ExpandStream(std::string_view source, size_t max_size, size_t size_hint,
                         size_t* trailing_bytes) {
  return std::string(ExpandToBuffer(source, max_size, size_hint, trailing_bytes).view());
}

}  // namespace sorrel
