// md5: the MD5 message digest (RFC 1321) over memory, streams and files.
//
// A file's hash is its digest as 32 upper-case hexadecimal digits; hashes written here are
// compared with hashes already stored in the database, so the text form is binding.
// The block transform is written for speed (every document view hashes a file): the 64
// steps are unrolled, the message words are read in place as little-endian words, and
// files are read in large pieces, never held whole.
// No shared state: each call works on a context of its own; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

namespace sorrel {

// The 16 digest bytes: state words A, B, C, D, each least significant byte first.
using TMD5Digest = std::array<uint8_t, 16>;

struct TMD5Context {
  uint32_t state[4];     // A, B, C, D
  uint32_t count[2];     // bits fed so far, low word first
  uint8_t buffer[64];    // the partial block not yet transformed
};

void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, const void* data, size_t count);
// Pads, produces the digest and clears the whole context.
TMD5Digest MD5Final(TMD5Context& context);

// Digest of a whole stream, whatever its position; the position is restored afterwards.
// Throws sorrel::Error when the stream cannot be positioned or read.
TMD5Digest MD5Stream(std::istream& stream);

// Digest of a file's bytes. The file is opened for reading and refused, with sorrel::Error,
// when it cannot be opened or another process holds an exclusive advisory lock on it
// (flock or a write lock of fcntl): the POSIX stand-in for an open that denies sharing.
// Read errors throw sorrel::Error as well.
TMD5Digest MD5File(const std::string& path);

// The 32 upper-case hexadecimal digits of a digest.
std::string MD5DigestToStr(const TMD5Digest& digest);

}  // namespace sorrel
