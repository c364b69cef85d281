/*
 * Converts between civil date-times and automation dates, which count days from 1899-12-30 in a
 * double. Both directions go through a day count since 1970-01-01, shifted by 25569 days. The time
 * of day is handled as whole milliseconds, so it is added to the day count as a fraction when
 * encoding and rounded back out when decoding.
 */
#include "frame/automation_date.h"

#include <cmath>
#include <cstdint>

namespace sorrel {
namespace {

constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
// Days from 1970-01-01 back to 1899-12-30.
constexpr int64_t kEpochOffsetDays = 25569;

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years start in March here, so a leap day falls at the end of a year. For 1970-01-01 the year
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080, so the result is 584388 + 135080 -
  // 719468 = 0.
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

}  // namespace

double EncodeAutomationDate(const LocalDateTime& t) {
  const int64_t days = DaysFromCivil(t.year, t.month, t.day) + kEpochOffsetDays;
  const int64_t ms = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  const double fraction = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  // A negative day count takes its time forwards: 1899-12-29 06:00 gives days -1 and fraction
  // 0.25, so the result is -1 - 0.25 = -1.25.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

LocalDateTime DecodeAutomationDate(double automation_date) {
  double whole = std::trunc(automation_date);
  // fabs lets a negative date yield its time of day forwards: -1.25 gives whole -1 and 21600000
  // ms, which is 06:00.
  int64_t ms = std::llround(std::fabs(automation_date - whole) * static_cast<double>(kMsPerDay));
  int64_t days = static_cast<int64_t>(whole);
  // 0.99999999999 rounds to 86400000 ms, so it becomes day 1 at 00:00.000 instead of hour 24.
  if (ms >= kMsPerDay) {  // rounding reached the next day
    ms -= kMsPerDay;
    days += automation_date >= 0 ? 1 : -1;
  }
  LocalDateTime t;
  CivilFromDays(days - kEpochOffsetDays, t.year, t.month, t.day);
  t.millisecond = static_cast<int>(ms % 1000);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.hour = static_cast<int>(ms / 3600000);
  return t;
}

}  // namespace sorrel
