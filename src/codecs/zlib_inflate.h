// zlib_inflate: expansion with zlib's own streaming inflate, into a buffer that grows.
//
// The contents codec reads with a whole-buffer decoder first; this reader serves where
// that decoder refuses a stream, so that every stream zlib itself reads is read, and
// failures carry zlib's short error texts ("data error", "buffer error", ...).
// Thread-safe: every call owns its zlib state.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <string_view>

#include "frame/large_buffer.h"

namespace sorrel {

// Owns a z_stream set up to inflate one zlib stream (32 KiB window; window_bits -15: a raw
// deflate stream); ends it on destruction. Throws ZlibError when zlib cannot set it up.
class ZlibInflater {
 public:
  explicit ZlibInflater(int window_bits = 15);
  ~ZlibInflater() { inflateEnd(&z_); }
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  z_stream& stream() { return z_; }

 private:
  z_stream z_ = {};
};

// The bytes of the zlib stream at the start of source; the number of bytes after its end
// goes to *trailing_bytes when given. Output room starts at first_capacity (at least 1) and
// doubles as needed; more than max_size bytes of output throw ZlibError naming the limit.
// A bad header, bad data, a wrong checksum or a stream cut short throw ZlibError with
// zlib's text. REQUIRES: source is not empty.
LargeBuffer InflateWithZlib(std::string_view source, size_t max_size, size_t first_capacity,
                            size_t* trailing_bytes);

}  // namespace sorrel
