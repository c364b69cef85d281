// Trimming of text at both ends, in the two senses the program uses: blanks and control
// characters (every byte of code 32 and below: stored values, connection-string keys, SQL
// answers), or only blanks and tabs (number texts and header fields, where a line end is no
// white space to skip). Bytes above 127 are never trimmed. Pure functions; thread-safe.
#pragma once

#include <string_view>

namespace sorrel {

// REQUIRES: the view's text outlives the answer (it is a part of it).
inline std::string_view TrimmedOfControls(std::string_view text) {
  const auto trimmed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}

// REQUIRES: the view's text outlives the answer (it is a part of it).
inline std::string_view TrimmedOfBlanks(std::string_view text) {
  const auto trimmed = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace sorrel
