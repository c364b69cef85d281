// The ISO text "yyyy-mm-dd hh:nn:ss.zzz" in which the embedded database stores date-times
// (automation dates themselves are frame/automation_date.h). Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/env.h"

namespace sorrel::db {

// "yyyy-mm-dd hh:nn:ss.zzz".
std::string FormatIsoDateTime(const LocalDateTime& when);
// Accepts "yyyy-mm-dd", optionally followed by " " or "T" and "hh:nn", ":ss", ".z" to ".zzz".
// Blanks around are allowed. Nothing else: no value for an invalid date or time.
std::optional<LocalDateTime> ParseIsoDateTime(std::string_view text);

}  // namespace sorrel::db
