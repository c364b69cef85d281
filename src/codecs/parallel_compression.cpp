#include "codecs/parallel_compression.h"

#include <zlib.h>

#include <future>
#include <string>

#include "codecs/zt_zip.h"

namespace sorrel {
namespace {

constexpr int kLevel = 6;  // zlib's default, which the header below announces
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;
constexpr size_t kWindow = size_t{32} << 10;
constexpr char kZlibHeader[] = {'\x78', '\x9C'};

struct CompressedPiece {
  std::string bytes;
  uLong adler = 0;
  size_t length = 0;  // of the input piece
};

// Owns a z_stream set up for raw deflate; ends it on destruction.
class Deflater {
 public:
  Deflater() {
    const int rc = deflateInit2(&z, kLevel, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) ThrowZlibError(rc);
  }
  ~Deflater() { deflateEnd(&z); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  z_stream z = {};
};

// The deflate blocks of one piece, primed with the input before it (dictionary), ended
// byte-aligned (sync flush) or, for the last piece, as the final block.
CompressedPiece CompressPiece(std::string_view piece, std::string_view dictionary, bool last) {
  Deflater deflater;
  z_stream& z = deflater.z;
  if (!dictionary.empty()) {
    const int rc = deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                                        static_cast<uInt>(dictionary.size()));
    if (rc != Z_OK) ThrowZlibError(rc);
  }
  CompressedPiece out;
  out.length = piece.size();
  out.adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(piece.data()),
                      static_cast<uInt>(piece.size()));
  // The bound covers a whole stream; a sync flush adds an empty stored block of 5 bytes.
  out.bytes.resize(deflateBound(&z, static_cast<uLong>(piece.size())) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
  z.avail_in = static_cast<uInt>(piece.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(out.bytes.data() + z.total_out);
    z.avail_out = static_cast<uInt>(out.bytes.size() - z.total_out);
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) ThrowZlibError(rc);
    // A flush is complete when it left room; the last piece when the stream has ended.
    if (last ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) break;
    out.bytes.resize(out.bytes.size() * 2);  // not for sane input: the bound holds
  }
  out.bytes.resize(z.total_out);
  return out;
}

// The last 32 KiB of what was read before (or all of it when less).
std::string_view WindowBefore(std::string_view previous) {
  return previous.size() > kWindow ? previous.substr(previous.size() - kWindow) : previous;
}

class PieceReader {
 public:
  PieceReader(const InputReader& read, size_t piece_size) : read_(read), piece_size_(piece_size) {}

  // The next piece: full-sized, shorter at the end, empty once the input is over.
  std::string Next() {
    std::string piece(piece_size_, '\0');
    size_t filled = 0;
    while (!over_ && filled < piece.size()) {
      const size_t got = read_(piece.data() + filled, piece.size() - filled);
      if (got == 0) over_ = true;
      filled += got;
    }
    piece.resize(filled);
    return piece;
  }

 private:
  const InputReader& read_;
  const size_t piece_size_;
  bool over_ = false;
};

void WriteBigEndian32(const StreamWriter& write, uLong value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  write(std::string_view(bytes, 4));
}

}  // namespace

CompressedSizes CompressInPieces(const InputReader& read, const StreamWriter& write,
                                 size_t piece_size) {
  PieceReader reader(read, piece_size);
  CompressedSizes sizes;
  uLong adler = adler32(0, nullptr, 0);
  const auto append = [&](const CompressedPiece& piece) {
    write(piece.bytes);
    sizes.stored += piece.bytes.size();
    sizes.input += piece.length;
    adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.length));
  };
  write(std::string_view(kZlibHeader, sizeof kZlibHeader));
  sizes.stored = sizeof kZlibHeader;
  std::string before;  // the piece before the pair: its end primes the pair's first piece
  std::string first = reader.Next();
  for (;;) {
    // A pair of pieces and one piece read ahead, to know whether the pair holds the last.
    std::string second = first.size() == piece_size ? reader.Next() : std::string();
    std::string ahead = second.size() == piece_size ? reader.Next() : std::string();
    const bool second_last = ahead.empty();
    const bool first_last = second.empty();
    std::future<CompressedPiece> side;
    if (!second.empty()) {
      side = std::async(std::launch::async, CompressPiece, std::string_view(second),
                        WindowBefore(first), second_last);
    }
    const CompressedPiece compressed = CompressPiece(first, WindowBefore(before), first_last);
    const CompressedPiece compressed_second = side.valid() ? side.get() : CompressedPiece();
    append(compressed);
    if (first_last) break;
    append(compressed_second);
    if (second_last) break;
    before = std::move(second);
    first = std::move(ahead);
  }
  WriteBigEndian32(write, adler);
  sizes.stored += 4;
  return sizes;
}

}  // namespace sorrel
