// ASCII case folding for names of the database layer (columns, parameters, procedures,
// connection-string keys). Names are compared the way the database compares them: without
// regard to the case of ASCII letters. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel::db {

inline char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAsciiChar(c);
  return out;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  }
  return true;
}

}  // namespace sorrel::db
