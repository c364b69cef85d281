/*
 * Formats and parses the ISO date-time text. The parser moves one cursor, pos, through fixed-width
 * fields with ReadDigits and Expect. Each optional part (time, seconds, fraction) is read only
 * while text remains, and a wrong separator fails at once. Ranges are checked once at the end, the
 * day against the month's length.
 */
#include "db/date_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace sorrel::db {
namespace {

// Gregorian rule: the year 2000 is a leap year, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must lie in 1..12. The final check in ParseIsoDateTime tests the month before it calls this.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` digits at text[pos]; advances pos.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& out) {
  // On a short text or a non-digit it fails without moving pos or touching out.
  if (pos + count > text.size()) return false;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  out = value;
  return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string FormatIsoDateTime(const LocalDateTime& when) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", when.year, when.month,
                when.day, when.hour, when.minute, when.second, when.millisecond);
  return text;
}

std::optional<LocalDateTime> ParseIsoDateTime(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  LocalDateTime out;
  // A date without a time reads as midnight.
  out.hour = out.minute = out.second = out.millisecond = 0;
  size_t pos = 0;
  if (!ReadDigits(text, pos, 4, out.year) || !Expect(text, pos, '-') ||
      !ReadDigits(text, pos, 2, out.month) || !Expect(text, pos, '-') ||
      !ReadDigits(text, pos, 2, out.day)) {
    return std::nullopt;
  }
  if (pos < text.size()) {
    // Either a blank or "T" separates the date from the time.
    if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
    ++pos;
    if (!ReadDigits(text, pos, 2, out.hour) || !Expect(text, pos, ':') ||
        !ReadDigits(text, pos, 2, out.minute)) {
      return std::nullopt;
    }
    if (pos < text.size()) {
      if (!Expect(text, pos, ':') || !ReadDigits(text, pos, 2, out.second)) return std::nullopt;
      if (pos < text.size()) {
        if (!Expect(text, pos, '.')) return std::nullopt;
        // The fraction takes all the remaining characters, which must be one to three digits.
        const size_t digits = text.size() - pos;
        if (digits < 1 || digits > 3 || !ReadDigits(text, pos, digits, out.millisecond)) {
          return std::nullopt;
        }
        // Scales to milliseconds: ".5" becomes 500, ".05" becomes 50.
        for (size_t i = digits; i < 3; ++i) out.millisecond *= 10;
      }
    }
  }
  // Only upper bounds for the time are needed, since digits never read below 0. The year 1900 has
  // no February 29, so the day check rejects it.
  if (out.month < 1 || out.month > 12 || out.day < 1 || out.day > DaysInMonth(out.year, out.month) ||
      out.hour > 23 || out.minute > 59 || out.second > 59) {
    return std::nullopt;
  }
  return out;
}

}  // namespace sorrel::db
