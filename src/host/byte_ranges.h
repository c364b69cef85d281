// PlanByteRange: what a GET of a file answers to its Range header.
//
// Only "bytes=" ranges are read: "a-b", "a-" and "-n" (the last n bytes), comma-separated.
// Ranges that start past the end are dropped, the others clipped to the file, then sorted
// and merged where they overlap or touch. One range left: a partial answer (206) of it.
// None left: 416. Several separate ones, more than kMaxByteRanges given, or a header not of
// this form: the whole file (200), which HTTP allows a server to answer to any Range. So no
// answer is ever larger than the file, however many ranges a request names.
// Pure; thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

namespace sorrel::host {

inline constexpr int kMaxByteRanges = 16;

struct ByteRangePlan {
  enum class Answer { kWhole, kPart, kUnsatisfiable };
  Answer answer = Answer::kWhole;
  uint64_t first = 0;   // kPart: the first byte and the length
  uint64_t length = 0;
};

ByteRangePlan PlanByteRange(std::string_view range_header, uint64_t file_size);

}  // namespace sorrel::host
