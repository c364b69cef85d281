/*
 * Converts between ODBC timestamps and automation dates field by field, through the LocalDateTime
 * of the date helper. ODBC's fraction counts nanoseconds, so milliseconds are multiplied by a
 * million going out and divided by it coming in.
 */
#include "db/odbc/odbc_timestamp.h"

#include "frame/automation_date.h"

namespace sorrel::db {

namespace {
constexpr SQLUINTEGER kNanosecondsPerMillisecond = 1000000;
}  // namespace

SQL_TIMESTAMP_STRUCT ToOdbcTimestamp(double automation_date) {
  const LocalDateTime when = DecodeAutomationDate(automation_date);
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(when.year);
  ts.month = static_cast<SQLUSMALLINT>(when.month);
  ts.day = static_cast<SQLUSMALLINT>(when.day);
  ts.hour = static_cast<SQLUSMALLINT>(when.hour);
  ts.minute = static_cast<SQLUSMALLINT>(when.minute);
  ts.second = static_cast<SQLUSMALLINT>(when.second);
  // Example: 250 ms becomes a fraction of 250000000 ns.
  ts.fraction = static_cast<SQLUINTEGER>(when.millisecond) * kNanosecondsPerMillisecond;
  return ts;
}

double FromOdbcTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
  LocalDateTime when;
  when.year = ts.year;
  when.month = ts.month;
  when.day = ts.day;
  when.hour = ts.hour;
  when.minute = ts.minute;
  when.second = ts.second;
  // Integer division drops the rest: 123456789 ns gives 123 ms.
  when.millisecond = static_cast<int>(ts.fraction / kNanosecondsPerMillisecond);
  return EncodeAutomationDate(when);
}

}  // namespace sorrel::db
