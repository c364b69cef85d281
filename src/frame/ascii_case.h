// Names compared without regard to the case of ASCII letters, as member names, ProgIDs and
// the database's names (columns, parameters, procedures, connection-string keys) are.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

inline char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAsciiChar(c);
  return out;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  }
  return true;
}

}  // namespace sorrel
