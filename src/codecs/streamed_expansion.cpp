#include "codecs/streamed_expansion.h"

#include <optional>

#include "codecs/isal_expansion.h"
#include "codecs/zlib_inflate.h"
#include "codecs/zt_zip.h"

namespace sorrel {
namespace {

// Reads the stored value a piece at a time into the inflater's input.
class InputPieces {
 public:
  InputPieces(db::BlobSource& source, size_t piece_size) : source_(source), piece_(piece_size, '\0') {}

  // Refills z's input when it is used up. False when the value has no more bytes.
  bool Refill(z_stream& z) {
    if (z.avail_in > 0) return true;
    if (offset_ >= source_.size()) return false;
    const size_t got = source_.Read(offset_, piece_.data(), piece_.size());
    if (got == 0) return false;  // the value is shorter than it said: read as cut short
    offset_ += got;
    z.next_in = reinterpret_cast<Bytef*>(piece_.data());
    z.avail_in = static_cast<uInt>(got);
    return true;
  }

  // Bytes of the value not given to the inflater yet, plus those it left unused.
  uint64_t Unused(const z_stream& z) const { return source_.size() - offset_ + z.avail_in; }

 private:
  db::BlobSource& source_;
  std::string piece_;
  uint64_t offset_ = 0;
};

}  // namespace

StreamedExpansion ExpandWithZlib(db::BlobSource& source, size_t max_size, size_t piece_size,
                                 const ExpandedPieceSink& sink, uint64_t skip) {
  StreamedExpansion result;
  if (source.size() == 0) return result;
  ZlibInflater inflater;
  z_stream& z = inflater.stream();
  InputPieces input(source, piece_size);
  std::string out;
  const auto start_piece = [&]() {
    out.assign(piece_size, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
  };
  start_piece();
  // Hands on the full output piece (or the last, shorter one) and starts the next.
  const auto hand_on = [&](bool last) {
    const size_t filled = out.size() - z.avail_out;
    if (filled == 0) return true;
    const uint64_t piece_start = result.size;
    result.size += filled;
    if (result.size > max_size) throw ExpansionLimitError(max_size);
    if (result.size > skip) {
      out.resize(filled);
      if (piece_start < skip) out.erase(0, static_cast<size_t>(skip - piece_start));
      if (!sink(std::move(out))) return false;
    }
    if (!last) start_piece();
    return true;
  };
  for (;;) {
    const bool more_input = input.Refill(z);
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && !more_input && z.avail_out > 0) ThrowZlibError(Z_BUF_ERROR);  // cut short
    if (rc != Z_OK && rc != Z_BUF_ERROR) ThrowZlibError(rc);  // "data error", "need dictionary", ...
    if (z.avail_out == 0 && !hand_on(false)) {
      result.stopped = true;
      return result;
    }
  }
  result.trailing_bytes = input.Unused(z);
  result.stopped = !hand_on(true);
  return result;
}

StreamedExpansion ExpandInPieces(db::BlobSource& source, size_t max_size, size_t piece_size,
                                 const ExpandedPieceSink& sink) {
  if (source.size() == 0) return StreamedExpansion();
  uint64_t handed = 0;
  if (std::optional<StreamedExpansion> fast = ExpandWithIsal(source, max_size, piece_size, sink, &handed)) {
    return *fast;
  }
  return ExpandWithZlib(source, max_size, piece_size, sink, handed);
}

}  // namespace sorrel
