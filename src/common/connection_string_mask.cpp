#include "common/connection_string_mask.h"

#include <cctype>

namespace sorrel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// True when a key name starts at i: the text start, or after ";", a blank or a quote.
bool AtKeyStart(std::string_view text, size_t i) {
  if (i == 0) return true;
  const char before = text[i - 1];
  return before == ';' || IsBlank(before) || before == '"' || before == '\'';
}

bool MatchesIgnoringCase(std::string_view text, size_t i, std::string_view word) {
  if (text.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
  }
  return true;
}

// If a password key starts at i, the position just after its "=" (else npos).
size_t ValueStartAfterKey(std::string_view text, size_t i) {
  if (!AtKeyStart(text, i)) return std::string_view::npos;
  for (std::string_view key : {"password", "pwd"}) {
    if (!MatchesIgnoringCase(text, i, key)) continue;
    size_t j = i + key.size();
    while (j < text.size() && IsBlank(text[j])) ++j;
    if (j < text.size() && text[j] == '=') return j + 1;
  }
  return std::string_view::npos;
}

// The end of the value that starts at i (after blanks).
size_t ValueEnd(std::string_view text, size_t i) {
  if (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '{')) {
    const char closer = text[i] == '{' ? '}' : text[i];
    const size_t close = text.find(closer, i + 1);
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  const size_t semicolon = text.find(';', i);
  return semicolon == std::string_view::npos ? text.size() : semicolon;
}

}  // namespace

std::string MaskConnectionPasswords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t value_start = ValueStartAfterKey(text, i);
    if (value_start == std::string_view::npos) {
      out.push_back(text[i++]);
      continue;
    }
    size_t value = value_start;
    while (value < text.size() && IsBlank(text[value])) ++value;
    out.append(text.substr(i, value - i));
    out.append("***");
    i = ValueEnd(text, value);
  }
  return out;
}

}  // namespace sorrel
