// A GET's Range header against a file size: whatever the header, the answer is the whole
// file, one part of it that lies inside it, or 416; never more bytes than the file has.
// Input: the file size (first 4 bytes, little-endian), then the header.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "host/byte_ranges.h"

using sorrel::fuzz::FuzzCheck;
using sorrel::host::ByteRangePlan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint64_t file_size = uint64_t(data[0]) | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16 |
                             uint64_t(data[3]) << 24;
  const std::string_view header(reinterpret_cast<const char*>(data + 4), size - 4);
  const ByteRangePlan plan = sorrel::host::PlanByteRange(header, file_size);
  if (plan.answer == ByteRangePlan::Answer::kPart) {
    FuzzCheck(plan.length > 0, "a part is not empty");
    FuzzCheck(plan.first < file_size && plan.length <= file_size - plan.first, "a part lies inside the file");
  }
  if (plan.answer == ByteRangePlan::Answer::kUnsatisfiable) {
    FuzzCheck(header.find("bytes=") != std::string_view::npos, "416 only for byte ranges");
  }
  return 0;
}
