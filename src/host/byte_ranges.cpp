/*
 * Turns a Range header and a file size into one answer: the whole file, one byte span, or
 * unsatisfiable. PlanByteRange splits the specs at commas and ReadSpec parses and clips each one.
 * The surviving spans are sorted and merged, and only a single merged span becomes a partial
 * answer.
 */
#include "host/byte_ranges.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "frame/text_trim.h"

namespace sorrel::host {
namespace {

struct Span {
  uint64_t first;
  uint64_t last;  // inclusive
};

std::optional<uint64_t> Number(std::string_view text) {
  uint64_t value = 0;
  // At most 19 digits, which always fit in uint64_t; a sign, a blank or any trailing text is
  // refused.
  if (text.empty() || text.size() > 19) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One range spec clipped to the file; nullopt when it is not of the form, an empty Span
// (first > last) when it lies past the end.
std::optional<Span> ReadSpec(std::string_view spec, uint64_t size) {
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view from = TrimmedOfBlanks(spec.substr(0, dash)), to = TrimmedOfBlanks(spec.substr(dash + 1));
  if (from.empty()) {  // the last n bytes
    const auto count = Number(to);
    if (!count) return std::nullopt;
    if (*count == 0 || size == 0) return Span{1, 0};
    // For a size of 1000, "-300" gives 700 to 999, and "-5000" is capped to the whole file, 0 to
    // 999.
    return Span{size - std::min(*count, size), size - 1};
  }
  const auto first = Number(from);
  if (!first) return std::nullopt;
  uint64_t last = UINT64_MAX;
  if (!to.empty()) {
    const auto given = Number(to);
    if (!given || *given < *first) return std::nullopt;
    last = *given;
  }
  // For a size of 1000, "2000-" gives an empty span and "900-5000" gives 900 to 999.
  if (*first >= size) return Span{1, 0};
  return Span{*first, std::min(last, size - 1)};
}

}  // namespace

ByteRangePlan PlanByteRange(std::string_view header, uint64_t size) {
  const ByteRangePlan whole;
  header = TrimmedOfBlanks(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return whole;
  header.remove_prefix(kUnit.size());

  std::vector<Span> spans;
  int given = 0;
  while (!header.empty()) {
    const size_t comma = header.find(',');
    const std::string_view spec = TrimmedOfBlanks(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    if (spec.empty()) continue;
    // Only non-empty specs are counted, so "bytes=0-1,," is one range.
    if (++given > kMaxByteRanges) return whole;
    const auto span = ReadSpec(spec, size);
    if (!span) return whole;
    if (span->first <= span->last) spans.push_back(*span);
  }
  if (given == 0) return whole;
  if (spans.empty()) return {ByteRangePlan::Answer::kUnsatisfiable, 0, 0};

  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
  Span merged = spans.front();
  for (const Span& span : spans) {
    // For a size of 1000, "0-99,100-199" touch and merge to 0 to 199 (length 200); "0-9,20-29"
    // leave a gap, so the whole file is sent.
    if (span.first > merged.last + 1) return whole;  // a second, separate part
    merged.last = std::max(merged.last, span.last);
  }
  return {ByteRangePlan::Answer::kPart, merged.first, merged.last - merged.first + 1};
}

}  // namespace sorrel::host
