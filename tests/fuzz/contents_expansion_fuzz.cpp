// The expansion of stored contents (one zlib stream): hostile values fail with ZlibError
// within the bound, never beyond it, and what expands compresses back to a stream that
// expands to the same bytes. Whatever zlib's own inflate reads is read alike; the streamed
// expansion of large contents (ISA-L first, zlib after it) gives zlib's bytes, trailing
// count and error text exactly.
#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/streamed_expansion.h"
#include "codecs/zlib_inflate.h"
#include "codecs/zt_zip.h"
#include "db/blob_source.h"
#include "fuzz_check.h"

using sorrel::fuzz::FuzzCheck;

namespace {

constexpr size_t kBound = 1 << 20;

// What zlib answers for the stored value: its bytes and trailing count, or its error text.
struct Verdict {
  std::string bytes;
  uint64_t trailing = 0;
  std::string error;
  bool operator==(const Verdict&) const = default;
};

// The streamed expansion in small pieces (so that a stream spans many), or zlib's alone.
Verdict Streamed(std::string_view stored, bool zlib_only) {
  Verdict verdict;
  sorrel::db::MemoryBlobSource source(stored);
  const auto sink = [&verdict](std::string piece) {
    verdict.bytes += piece;
    return true;
  };
  try {
    const sorrel::StreamedExpansion result =
        zlib_only ? sorrel::ExpandWithZlib(source, kBound, 61, sink) : sorrel::ExpandInPieces(source, kBound, 61, sink);
    verdict.trailing = result.trailing_bytes;
  } catch (const sorrel::ZlibError& e) {
    verdict = Verdict{std::string(), 0, e.what()};
  }
  return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the size hint, as a stored "SizeOrg" would give it (right or wrong).
  const size_t hint = size_t{data[0]} * 97;
  const std::string_view stored(reinterpret_cast<const char*>(data) + 1, size - 1);
  FuzzCheck(Streamed(stored, false) == Streamed(stored, true), "the streamed expansion gives zlib's verdict");
  std::string expanded;
  size_t trailing = 0;
  try {
    expanded = sorrel::ExpandStream(stored, kBound, hint, &trailing);
  } catch (const sorrel::ZlibError&) {
    return 0;
  }
  FuzzCheck(expanded.size() <= kBound, "the bound holds");
  FuzzCheck(trailing < stored.size() || stored.empty(), "a stream was read");
  // What zlib's own inflate reads, ours reads alike and ends at the same place. (libdeflate
  // also reads a few streams zlib refuses, such as the reserved length codes 286 and 287 in
  // a fixed-code block; their Adler-32 checksum still vouches for the content.)
  if (!stored.empty()) {
    try {
      size_t zlib_trailing = 0;
      const sorrel::LargeBuffer by_zlib = sorrel::InflateWithZlib(stored, kBound, 1, &zlib_trailing);
      FuzzCheck(by_zlib.view() == expanded && zlib_trailing == trailing, "zlib agrees");
    } catch (const sorrel::ZlibError&) {
    }
  }
  const std::string again = sorrel::CompressStream(expanded);
  FuzzCheck(sorrel::ExpandStream(again, expanded.size()) == expanded, "round trip");
  return 0;
}
