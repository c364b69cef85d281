/*
 * Reads the procedure clock's time as a number made of its digits, and raises it to one past the
 * largest 17-digit all-digit id in table.column.
 */
#include "refdb/clock_ids.h"

#include <algorithm>
#include <cstdint>

namespace sorrel::refdb {

std::string NewRowId(db::ProcedureContext& context, const std::string& table,
                     const std::string& column) {
  std::string digits;
  for (char c : context.Now()) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  int64_t id = std::stoll(digits);
  // Only ids of 17 digits take part: others are not clock ids.
  auto largest = context.Query("SELECT max(" + column + ") FROM " + table + " WHERE length(" +
                               column + ") = 17 AND " + column + " NOT GLOB '*[^0-9]*'");
  if (!largest->Eof() && !largest->Field(0).IsNull()) {
    // Digit strings of equal length sort as numbers, so max() gives the numeric largest.
    id = std::max<int64_t>(id, std::stoll(largest->Field(0).AsText()) + 1);
  }
  return std::to_string(id);
}

}  // namespace sorrel::refdb
