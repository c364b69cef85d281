/*
 * Standard MD5 over bytes, open streams and files, built for speed on large inputs. MD5Init sets a
 * context, MD5Update feeds it any number of times in any piece sizes, MD5Final pads, returns the
 * digest and wipes the context, so a context must be initialised again before reuse. Whole 64-byte
 * blocks go straight from the caller's memory to TransformBlocks; only a partial block is copied
 * into the context's buffer. MD5Stream and MD5File read in 1 MiB pieces and feed MD5Update, and
 * MD5DigestToStr turns a digest into hex text.
 */
#include "codecs/md5.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#include "codecs/posix_file.h"
#include "frame/error.h"

namespace sorrel {
namespace {

// Files and streams are read in pieces of this size: large enough that the system calls
// cost nothing beside the transform, small enough to never matter for memory.
constexpr size_t kReadPiece = size_t{1} << 20;

// Message words are little-endian whatever the host, so big-endian hosts swap after the
// unaligned-safe copy.
inline uint32_t LoadLittleEndian(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof(word));  // one plain load on the usual targets
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  return word;
}

inline void StoreLittleEndian(uint32_t word, uint8_t* p) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  std::memcpy(p, &word, sizeof(word));
}

// The four round functions of RFC 1321 in forms that need fewer operations: F and G as
// selections, G's two halves added (they never share a bit), I with ~z folded into an or.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// One step: adds the round function of the other three words, message word k of the block and
// constant t to a, rotates it left by s, then adds b; the callers rotate the roles of a, b, c and
// d.
#define MD5_STEP_F(a, b, c, d, k, s, t)                   \
  a += MD5_F(b, c, d) + LoadLittleEndian(block + 4 * (k)) + (t); \
  a = std::rotl(a, s) + (b)
#define MD5_STEP_G(a, b, c, d, k, s, t)                                          \
  a += ((d) & (b)) + (~(d) & (c)) + LoadLittleEndian(block + 4 * (k)) + (t); \
  a = std::rotl(a, s) + (b)
#define MD5_STEP_H(a, b, c, d, k, s, t)                   \
  a += MD5_H(b, c, d) + LoadLittleEndian(block + 4 * (k)) + (t); \
  a = std::rotl(a, s) + (b)
#define MD5_STEP_I(a, b, c, d, k, s, t)                   \
  a += MD5_I(b, c, d) + LoadLittleEndian(block + 4 * (k)) + (t); \
  a = std::rotl(a, s) + (b)

// Transforms `blocks` consecutive 64-byte blocks into the state.
void TransformBlocks(uint32_t state[4], const uint8_t* block, size_t blocks) {
  // The state stays in locals across all blocks and is stored back once; with zero blocks it is
  // written back unchanged.
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, block += 64) {
    // Each block's result is added to the state it started from, not substituted for it.
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    MD5_STEP_F(a, b, c, d, 0, 7, 0xd76aa478u);
    MD5_STEP_F(d, a, b, c, 1, 12, 0xe8c7b756u);
    MD5_STEP_F(c, d, a, b, 2, 17, 0x242070dbu);
    MD5_STEP_F(b, c, d, a, 3, 22, 0xc1bdceeeu);
    MD5_STEP_F(a, b, c, d, 4, 7, 0xf57c0fafu);
    MD5_STEP_F(d, a, b, c, 5, 12, 0x4787c62au);
    MD5_STEP_F(c, d, a, b, 6, 17, 0xa8304613u);
    MD5_STEP_F(b, c, d, a, 7, 22, 0xfd469501u);
    MD5_STEP_F(a, b, c, d, 8, 7, 0x698098d8u);
    MD5_STEP_F(d, a, b, c, 9, 12, 0x8b44f7afu);
    MD5_STEP_F(c, d, a, b, 10, 17, 0xffff5bb1u);
    MD5_STEP_F(b, c, d, a, 11, 22, 0x895cd7beu);
    MD5_STEP_F(a, b, c, d, 12, 7, 0x6b901122u);
    MD5_STEP_F(d, a, b, c, 13, 12, 0xfd987193u);
    MD5_STEP_F(c, d, a, b, 14, 17, 0xa679438eu);
    MD5_STEP_F(b, c, d, a, 15, 22, 0x49b40821u);

    MD5_STEP_G(a, b, c, d, 1, 5, 0xf61e2562u);
    MD5_STEP_G(d, a, b, c, 6, 9, 0xc040b340u);
    MD5_STEP_G(c, d, a, b, 11, 14, 0x265e5a51u);
    MD5_STEP_G(b, c, d, a, 0, 20, 0xe9b6c7aau);
    MD5_STEP_G(a, b, c, d, 5, 5, 0xd62f105du);
    MD5_STEP_G(d, a, b, c, 10, 9, 0x02441453u);
    MD5_STEP_G(c, d, a, b, 15, 14, 0xd8a1e681u);
    MD5_STEP_G(b, c, d, a, 4, 20, 0xe7d3fbc8u);
    MD5_STEP_G(a, b, c, d, 9, 5, 0x21e1cde6u);
    MD5_STEP_G(d, a, b, c, 14, 9, 0xc33707d6u);
    MD5_STEP_G(c, d, a, b, 3, 14, 0xf4d50d87u);
    MD5_STEP_G(b, c, d, a, 8, 20, 0x455a14edu);
    MD5_STEP_G(a, b, c, d, 13, 5, 0xa9e3e905u);
    MD5_STEP_G(d, a, b, c, 2, 9, 0xfcefa3f8u);
    MD5_STEP_G(c, d, a, b, 7, 14, 0x676f02d9u);
    MD5_STEP_G(b, c, d, a, 12, 20, 0x8d2a4c8au);

    MD5_STEP_H(a, b, c, d, 5, 4, 0xfffa3942u);
    MD5_STEP_H(d, a, b, c, 8, 11, 0x8771f681u);
    MD5_STEP_H(c, d, a, b, 11, 16, 0x6d9d6122u);
    MD5_STEP_H(b, c, d, a, 14, 23, 0xfde5380cu);
    MD5_STEP_H(a, b, c, d, 1, 4, 0xa4beea44u);
    MD5_STEP_H(d, a, b, c, 4, 11, 0x4bdecfa9u);
    MD5_STEP_H(c, d, a, b, 7, 16, 0xf6bb4b60u);
    MD5_STEP_H(b, c, d, a, 10, 23, 0xbebfbc70u);
    MD5_STEP_H(a, b, c, d, 13, 4, 0x289b7ec6u);
    MD5_STEP_H(d, a, b, c, 0, 11, 0xeaa127fau);
    MD5_STEP_H(c, d, a, b, 3, 16, 0xd4ef3085u);
    MD5_STEP_H(b, c, d, a, 6, 23, 0x04881d05u);
    MD5_STEP_H(a, b, c, d, 9, 4, 0xd9d4d039u);
    MD5_STEP_H(d, a, b, c, 12, 11, 0xe6db99e5u);
    MD5_STEP_H(c, d, a, b, 15, 16, 0x1fa27cf8u);
    MD5_STEP_H(b, c, d, a, 2, 23, 0xc4ac5665u);

    MD5_STEP_I(a, b, c, d, 0, 6, 0xf4292244u);
    MD5_STEP_I(d, a, b, c, 7, 10, 0x432aff97u);
    MD5_STEP_I(c, d, a, b, 14, 15, 0xab9423a7u);
    MD5_STEP_I(b, c, d, a, 5, 21, 0xfc93a039u);
    MD5_STEP_I(a, b, c, d, 12, 6, 0x655b59c3u);
    MD5_STEP_I(d, a, b, c, 3, 10, 0x8f0ccc92u);
    MD5_STEP_I(c, d, a, b, 10, 15, 0xffeff47du);
    MD5_STEP_I(b, c, d, a, 1, 21, 0x85845dd1u);
    MD5_STEP_I(a, b, c, d, 8, 6, 0x6fa87e4fu);
    MD5_STEP_I(d, a, b, c, 15, 10, 0xfe2ce6e0u);
    MD5_STEP_I(c, d, a, b, 6, 15, 0xa3014314u);
    MD5_STEP_I(b, c, d, a, 13, 21, 0x4e0811a1u);
    MD5_STEP_I(a, b, c, d, 4, 6, 0xf7537e82u);
    MD5_STEP_I(d, a, b, c, 11, 10, 0xbd3af235u);
    MD5_STEP_I(c, d, a, b, 2, 15, 0x2ad7d2bbu);
    MD5_STEP_I(b, c, d, a, 9, 21, 0xeb86d391u);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef MD5_STEP_I
#undef MD5_STEP_H
#undef MD5_STEP_G
#undef MD5_STEP_F
#undef MD5_I
#undef MD5_H
#undef MD5_F

// Every byte read is overwritten before it is hashed, so zeroing 1 MiB would be wasted work.
std::unique_ptr<char[]> NewReadBuffer() {
  return std::unique_ptr<char[]>(new char[kReadPiece]);  // left uninitialised on purpose
}

}  // namespace

void MD5Init(TMD5Context& context) {
  context.state[0] = 0x67452301u;
  context.state[1] = 0xefcdab89u;
  context.state[2] = 0x98badcfeu;
  context.state[3] = 0x10325476u;
  context.count[0] = 0;
  context.count[1] = 0;
}

// count[0..1] hold the total length in bits as one 64-bit number split in two words; `used` is the
// bytes already waiting in the buffer, that total in bytes modulo 64.
void MD5Update(TMD5Context& context, const void* data, size_t count) {
  const auto* input = static_cast<const uint8_t*>(data);
  const size_t used = (context.count[0] >> 3) & 63;
  const uint64_t bits = ((uint64_t{context.count[1]} << 32) | context.count[0]) +
                        (static_cast<uint64_t>(count) << 3);
  context.count[0] = static_cast<uint32_t>(bits);
  context.count[1] = static_cast<uint32_t>(bits >> 32);

  // Example: after 70 bytes, used is 6; a further 60 bytes fill the buffer with 58, transform it,
  // and leave 2 for the block loop, which stores them in the buffer for the next call.
  if (used > 0) {
    const size_t free = 64 - used;
    // Too few bytes to finish the block: they only join the buffer, and the bit count is already
    // updated.
    if (count < free) {
      std::memcpy(context.buffer + used, input, count);
      return;
    }
    std::memcpy(context.buffer + used, input, free);
    TransformBlocks(context.state, context.buffer, 1);
    input += free;
    count -= free;
  }
  const size_t whole_blocks = count / 64;
  TransformBlocks(context.state, input, whole_blocks);  // straight from the caller's bytes
  input += whole_blocks * 64;
  count -= whole_blocks * 64;
  if (count > 0) std::memcpy(context.buffer, input, count);
}

TMD5Digest MD5Final(TMD5Context& context) {
  // The length is taken before padding, because the padding calls below raise the count.
  uint8_t length[8];
  StoreLittleEndian(context.count[0], length);
  StoreLittleEndian(context.count[1], length + 4);
  const size_t used = (context.count[0] >> 3) & 63;
  // Padding brings the data to 56 bytes modulo 64 so the 8 length bytes end a block. Example: used
  // 6 gives 50 bytes of padding and one block; used 60 gives 60 bytes, ending the next block after
  // 128 bytes.
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  // A single 0x80 byte followed by zeros, of which only the first `pad` bytes are used.
  static constexpr uint8_t kPadding[64] = {0x80};
  MD5Update(context, kPadding, pad);
  MD5Update(context, length, sizeof(length));

  TMD5Digest digest;
  for (int i = 0; i < 4; ++i) StoreLittleEndian(context.state[i], digest.data() + 4 * i);
  // Clear through a volatile pointer so the compiler keeps the stores.
  volatile uint8_t* wipe = reinterpret_cast<volatile uint8_t*>(&context);
  // The whole context, state, count and buffered bytes, is cleared, so it holds none of the input
  // after the digest.
  for (size_t i = 0; i < sizeof(context); ++i) wipe[i] = 0;
  return digest;
}

// Hashes the whole stream from its beginning, whatever its current position, and puts the position
// back afterwards; throws Error when the stream cannot be positioned or a read fails.
TMD5Digest MD5Stream(std::istream& stream) {
  const std::istream::pos_type position = stream.tellg();
  if (position == std::istream::pos_type(-1)) throw Error("MD5Stream: stream cannot be positioned");
  stream.seekg(0, std::ios::end);
  // The size found here bounds the loop, so bytes appended to the stream while it is hashed are
  // not included.
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios::beg);
  if (!stream) throw Error("MD5Stream: stream cannot be positioned");

  TMD5Context context;
  MD5Init(context);
  auto buffer = NewReadBuffer();
  std::streamoff total = 0;
  while (total < size) {
    stream.read(buffer.get(), static_cast<std::streamsize>(kReadPiece));
    const std::streamsize got = stream.gcount();
    if (stream.bad()) throw Error("MD5Stream: read error");
    // A stream shorter than it claimed ends the loop instead of spinning on empty reads.
    if (got == 0) break;
    MD5Update(context, buffer.get(), static_cast<size_t>(got));
    total += got;
  }
  // Reading to the end sets eof and fail, which would make the seek back fail unless cleared
  // first.
  stream.clear();
  stream.seekg(position);
  if (!stream) throw Error("MD5Stream: stream cannot be positioned");
  return MD5Final(context);
}

// Reads to end of file in pieces; throws as ThrowFileError does when the file cannot be opened or
// read.
TMD5Digest MD5File(const std::string& path) {
  UniqueFd fd = OpenForSharedReading(path);
  AdviseSequentialReading(fd);

  TMD5Context context;
  MD5Init(context);
  auto buffer = NewReadBuffer();
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.get(), TransferSize(kReadPiece));
    if (got < 0) {
      // A read interrupted by a signal is retried, not reported as an error.
      if (errno == EINTR) continue;
      ThrowFileError("Cannot read file", path, errno);
    }
    if (got == 0) break;
    MD5Update(context, buffer.get(), static_cast<size_t>(got));
  }
  return MD5Final(context);
}

// Two uppercase hex digits per byte, high nibble first, in digest order.
std::string MD5DigestToStr(const TMD5Digest& digest) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(32, '0');
  for (size_t i = 0; i < digest.size(); ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace sorrel
