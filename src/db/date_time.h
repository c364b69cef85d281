// Date-time helpers of the database layer: automation dates (days since 1899-12-30 as a
// double; before that day the fraction counts forwards from the negative day, as the
// automation rules have it) and the ISO text "yyyy-mm-dd hh:nn:ss.zzz" in which the
// embedded database stores date-times. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/env.h"

namespace sorrel::db {

double ToAutomationDate(const LocalDateTime& when);
// Rounds to the millisecond.
LocalDateTime FromAutomationDate(double automation_date);

// "yyyy-mm-dd hh:nn:ss.zzz".
std::string FormatIsoDateTime(const LocalDateTime& when);
// Accepts "yyyy-mm-dd", optionally followed by " " or "T" and "hh:nn", ":ss", ".z" to ".zzz".
// Blanks around are allowed. Nothing else: no value for an invalid date or time.
std::optional<LocalDateTime> ParseIsoDateTime(std::string_view text);

}  // namespace sorrel::db
