#include "common/connection_string_mask.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "db/connection_string.h"
#include "frame/ascii_case.h"

namespace sorrel {
namespace {

bool IsWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsPasswordKey(std::string_view key) {
  size_t word = key.size();
  while (word > 0 && IsWordCharacter(key[word - 1])) --word;
  const std::string last_word = LowerAscii(key.substr(word));
  return last_word == "password" || last_word == "pwd";
}

using Span = std::pair<size_t, size_t>;  // [begin, end) of the text

// As the connection-string reader drops them around keys: blanks, line ends and the other
// control characters.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Around a value only these are surely not part of it; anything else a driver may take.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The end of a value that starts at `begin` as an ODBC driver reads it: braces quote (a
// brace never closed runs to the end; text after the closing one, to the next ";", is
// taken along), quotes do not, and ";" ends it.
size_t OdbcValueEnd(std::string_view text, size_t begin) {
  size_t plain = begin;
  if (begin < text.size() && text[begin] == '{') {
    plain = text.size();
    for (size_t i = begin + 1; i < text.size(); ++i) {
      if (text[i] != '}') continue;
      if (i + 1 < text.size() && text[i + 1] == '}') {
        ++i;
        continue;
      }
      plain = i + 1;
      break;
    }
  }
  size_t end = std::min(text.find(';', plain), text.size());
  while (end > begin && IsSpace(text[end - 1])) --end;
  return end;
}

// Every "key=" whose key ends in a password word, wherever it stands: also inside what the
// reader above takes for a quoted value or a brace never closed, since a driver that reads
// quotes differently (ODBC has none) would take the password from there.
std::vector<Span> PasswordsAnywhere(std::string_view text) {
  std::vector<Span> spans;
  for (size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
    size_t word_end = equals;
    while (word_end > 0 && IsBlank(text[word_end - 1])) --word_end;
    if (!IsPasswordKey(text.substr(0, word_end))) continue;
    size_t begin = equals + 1;
    while (begin < text.size() && IsSpace(text[begin])) ++begin;
    const size_t end = OdbcValueEnd(text, begin);
    if (end > begin) spans.emplace_back(begin, end);
  }
  return spans;
}

}  // namespace

std::string MaskConnectionPasswords(std::string_view text) {
  std::vector<Span> spans = PasswordsAnywhere(text);
  for (const db::ConnectionStringPart& part : db::SplitConnectionString(text)) {
    if (IsPasswordKey(part.key)) spans.emplace_back(part.value_begin, part.value_end);
  }
  std::sort(spans.begin(), spans.end());
  std::string out;
  size_t copied = 0;
  for (const auto& [begin, end] : spans) {
    if (end <= copied) continue;  // inside a span already masked
    if (begin >= copied) {
      out.append(text.substr(copied, begin - copied));
      out.append("***");
    }
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace sorrel
