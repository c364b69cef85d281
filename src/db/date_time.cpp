#include "db/date_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace sorrel::db {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` digits at text[pos]; advances pos.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& out) {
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

double ToAutomationDate(const LocalDateTime& when) {
  const int64_t days = DaysFromCivil(when.year, when.month, when.day) - kEpochDays;
  const int64_t ms =
      ((when.hour * 60LL + when.minute) * 60 + when.second) * 1000 + when.millisecond;
  const double fraction = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

LocalDateTime FromAutomationDate(double automation_date) {
  double whole = std::trunc(automation_date);
  int64_t ms = std::llround(std::fabs(automation_date - whole) * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) {  // rounding reached the next day
    ms -= kMsPerDay;
    whole += automation_date >= 0 ? 1 : -1;
  }
  LocalDateTime out;
  CivilFromDays(static_cast<int64_t>(whole) + kEpochDays, out.year, out.month, out.day);
  out.millisecond = static_cast<int>(ms % 1000);
  out.second = static_cast<int>(ms / 1000 % 60);
  out.minute = static_cast<int>(ms / 60'000 % 60);
  out.hour = static_cast<int>(ms / 3'600'000);
  return out;
}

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
  out.hour = out.minute = out.second = out.millisecond = 0;
  size_t pos = 0;
  if (!ReadDigits(text, pos, 4, out.year) || !Expect(text, pos, '-') ||
      !ReadDigits(text, pos, 2, out.month) || !Expect(text, pos, '-') ||
      !ReadDigits(text, pos, 2, out.day)) {
    return std::nullopt;
  }
  if (pos < text.size()) {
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
        const size_t digits = text.size() - pos;
        if (digits < 1 || digits > 3 || !ReadDigits(text, pos, digits, out.millisecond)) {
          return std::nullopt;
        }
        for (size_t i = digits; i < 3; ++i) out.millisecond *= 10;
      }
    }
  }
  if (out.month < 1 || out.month > 12 || out.day < 1 || out.day > DaysInMonth(out.year, out.month) ||
      out.hour > 23 || out.minute > 59 || out.second > 59) {
    return std::nullopt;
  }
  return out;
}

}  // namespace sorrel::db
