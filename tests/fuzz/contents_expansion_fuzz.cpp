// The expansion of stored contents (one zlib stream): hostile values fail with ZlibError
// within the bound, never beyond it, and what expands compresses back to a stream that
// expands to the same bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/zt_zip.h"
#include "fuzz_check.h"

using sorrel::fuzz::FuzzCheck;

namespace {

constexpr size_t kBound = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the size hint, as a stored "SizeOrg" would give it (right or wrong).
  const size_t hint = size_t{data[0]} * 97;
  const std::string_view stored(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string expanded;
  try {
    expanded = sorrel::ExpandStream(stored, kBound, hint);
  } catch (const sorrel::ZlibError&) {
    return 0;
  }
  FuzzCheck(expanded.size() <= kBound, "the bound holds");
  const std::string again = sorrel::CompressStream(expanded);
  FuzzCheck(sorrel::ExpandStream(again, expanded.size()) == expanded, "round trip");
  return 0;
}
