// zt_zip: the stored form of document contents: exactly one zlib stream (RFC 1950) of a
// whole file, with a 32 KiB window at the default level (such streams begin 0x78 0x9C and
// end with the big-endian Adler-32), so that any zlib reads what is stored here.
// Whole buffers in, whole buffers out: nothing is streamed in pieces. Both directions run
// on libdeflate, which works on whole buffers several times faster than zlib's streaming
// interface; expansion falls back to zlib for any stream libdeflate refuses, so that every
// stream zlib reads still reads, and failures carry zlib's short error texts.
// Thread-safe: every call owns its coder state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/large_buffer.h"
#include "frame/error.h"

namespace sorrel {

// The largest content the stored sizes (32-bit signed) can describe: 2 GiB - 1 bytes.
inline constexpr size_t kMaxContentSize = 0x7FFFFFFF;

// A failed compression or expansion. The message is zlib's short error text ("data error",
// "buffer error", ...) or, for an expansion beyond its limit, a text naming the limit.
class ZlibError : public Error {
 public:
  explicit ZlibError(const std::string& message) : Error(message) {}
};

// Throws ZlibError with zlib's short text for its result code.
[[noreturn]] void ThrowZlibError(int code);

// An expansion that would go past its limit; the message names the limit.
class ExpansionLimitExceeded : public ZlibError {
 public:
  using ZlibError::ZlibError;
};

// The error of an expansion that would go past max_size bytes.
ExpansionLimitExceeded ExpansionLimitError(size_t max_size);

// One zlib stream holding all of source. Throws ZlibError when compression fails (out of
// memory). The buffer holds the stream only; its room beyond was never touched.
LargeBuffer CompressToBuffer(std::string_view source);

// The bytes of the zlib stream at the start of source. A bad header, bad data, a wrong
// checksum and a stream cut short throw ZlibError; any valid zlib stream is accepted (any
// level, window up to 32 KiB). An empty source gives empty bytes. libdeflate also reads a
// few streams that zlib refuses (the reserved length codes 286 and 287 in a block of fixed
// codes); their Adler-32 checksum still proves the content, so they are delivered.
// Bytes after the end of a complete stream do not make it unreadable: the stream's end
// marker and its Adler-32 checksum have already proved the content whole, and what follows
// lies outside it (zlib's own readers leave such bytes unused too). Their count goes to
// *trailing_bytes when that is given, so that the caller can log it.
// max_size bounds the output, so that a small hostile value cannot exhaust memory (a "zip
// bomb"): expanding to more than max_size bytes throws ZlibError. Memory grows with the
// output, never to max_size up front. size_hint, when not 0, is the expected size: the
// first guess of the room needed (at most what the input can expand to), never a limit;
// a short guess costs a second pass.
LargeBuffer ExpandToBuffer(std::string_view source, size_t max_size = kMaxContentSize,
                           size_t size_hint = 0, size_t* trailing_bytes = nullptr);

// The same two as plain strings, for callers that keep the bytes in one.
std::string CompressStream(std::string_view source);
std::string ExpandStream(std::string_view source, size_t max_size = kMaxContentSize,
                         size_t size_hint = 0, size_t* trailing_bytes = nullptr);

}  // namespace sorrel
