// SkipQuotedSql: the one step of reading SQL text that the T-SQL translation and the
// PostgreSQL script splitter share: finding where a quoted literal or name ends. Pure;
// thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace sorrel::db {

// The position after the quoted part that starts at pos and ends with `close` ("'", '"', or
// "]" for "["); a doubled closer inside stays inside ('it''s'). The text's end when the part
// never closes.
inline size_t SkipQuotedSql(std::string_view text, size_t pos, char close) {
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    if (i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return text.size();
}

}  // namespace sorrel::db
