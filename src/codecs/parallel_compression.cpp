#include "codecs/parallel_compression.h"

#include <libdeflate.h>
#include <zlib.h>

#include <future>
#include <memory>
#include <string>

#include "codecs/zlib_inflate.h"
#include "codecs/zt_zip.h"

namespace sorrel {
namespace {

constexpr int kLevel = 6;  // zlib's default, which the header below announces
constexpr int kRawWindowBits = -15;
constexpr char kZlibHeader[] = {'\x78', '\x9C'};

struct CompressedPiece {
  std::string bytes;
  uLong adler = 0;
  size_t length = 0;  // of the input piece
};

// libdeflate compresses several times faster than zlib but writes whole streams only: the
// piece's stream ends with a block marked final. For a piece that is not the last, that mark
// is cleared and an empty stored block ends the piece byte-aligned, as a sync flush does.
// Where the final block begins is found by walking the piece's blocks with zlib's inflate
// (Z_BLOCK stops at each block boundary): a small cost beside the compression.
struct FreeLibdeflate {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The bit position of the last block's header in a raw deflate stream, and the count of
// unused (zero) bits in the stream's last byte.
struct LastBlock {
  size_t header_bit = 0;
  int unused_bits = 0;
};

LastBlock FindLastBlock(const std::string& deflated) {
  ZlibInflater inflater(kRawWindowBits);
  z_stream& z = inflater.stream();
  std::string scratch(size_t{256} << 10, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  LastBlock last;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(scratch.data());
    z.avail_out = static_cast<uInt>(scratch.size());
    const int rc = inflate(&z, Z_BLOCK);
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_out == 0)) ThrowZlibError(rc);
    if ((z.data_type & 128) == 0) continue;  // not at a block boundary yet
    // At the end of a block: of the last one (64), or of another, whose successor's header
    // starts here. The bits still held are those of the last byte taken that are unused.
    if ((z.data_type & 64) != 0) break;
    last.header_bit = static_cast<size_t>(z.total_in) * 8 - static_cast<size_t>(z.data_type & 7);
  }
  last.unused_bits = z.data_type & 7;
  return last;
}

// Clears the final mark of the stream's last block and appends an empty stored block (its
// 3 header bits in zero bits, zero bits up to the byte, then LEN 0000 and NLEN FFFF).
void EndWithoutFinalBlock(std::string& deflated) {
  const LastBlock last = FindLastBlock(deflated);
  deflated[last.header_bit / 8] =
      static_cast<char>(deflated[last.header_bit / 8] & ~(1 << (last.header_bit % 8)));
  if (last.unused_bits < 3) deflated.push_back('\0');
  deflated.append("\x00\x00\xFF\xFF", 4);
}

// The deflate blocks of one piece, compressed with libdeflate at the default level, ended
// byte-aligned or, for the last piece, as the final block.
CompressedPiece CompressPiece(std::string_view piece, bool last) {
  const std::unique_ptr<libdeflate_compressor, FreeLibdeflate> compressor(
      libdeflate_alloc_compressor(kLevel));
  if (!compressor) ThrowZlibError(Z_MEM_ERROR);
  CompressedPiece out;
  out.length = piece.size();
  out.adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(piece.data()),
                      static_cast<uInt>(piece.size()));
  out.bytes.resize(libdeflate_deflate_compress_bound(compressor.get(), piece.size()));
  const size_t size = libdeflate_deflate_compress(compressor.get(), piece.data(), piece.size(),
                                                  out.bytes.data(), out.bytes.size());
  if (size == 0) ThrowZlibError(Z_BUF_ERROR);  // cannot happen within the bound
  out.bytes.resize(size);
  if (!last) EndWithoutFinalBlock(out.bytes);
  return out;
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
  std::string first = reader.Next();
  for (;;) {
    // A pair of pieces and one piece read ahead, to know whether the pair holds the last.
    std::string second = first.size() == piece_size ? reader.Next() : std::string();
    std::string ahead = second.size() == piece_size ? reader.Next() : std::string();
    const bool second_last = ahead.empty();
    const bool first_last = second.empty();
    std::future<CompressedPiece> side;
    if (!second.empty()) {
      side = std::async(std::launch::async, CompressPiece, std::string_view(second), second_last);
    }
    const CompressedPiece compressed = CompressPiece(first, first_last);
    const CompressedPiece compressed_second = side.valid() ? side.get() : CompressedPiece();
    append(compressed);
    if (first_last) break;
    append(compressed_second);
    if (second_last) break;
    first = std::move(ahead);
  }
  WriteBigEndian32(write, adler);
  sizes.stored += 4;
  return sizes;
}

}  // namespace sorrel
