// SQL quoting of a text value written into a statement: enclosed in single quotes, every
// single quote inside doubled. Pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

inline std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('\'');
  for (char c : text) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

}  // namespace sorrel
