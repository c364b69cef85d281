#include "db/connection_string.h"

#include <algorithm>

#include "frame/ascii_case.h"
#include "frame/text_trim.h"

namespace sorrel::db {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads the quoted or braced value that opens at text[open] into value; returns the
// position after its closing character, or the text's end when it is never closed.
size_t ReadEnclosed(std::string_view text, size_t open, std::string& value) {
  const char closer = text[open] == '{' ? '}' : text[open];
  size_t i = open + 1;
  while (i < text.size()) {
    if (text[i] != closer) {
      value += text[i++];
    } else if (i + 1 < text.size() && text[i + 1] == closer) {
      value += closer;
      i += 2;
    } else {
      return i + 1;
    }
  }
  return i;
}

// Reads the value that starts at text[begin] (after blanks) into part; returns where the
// next part starts.
size_t ReadValue(std::string_view text, size_t begin, ConnectionStringPart& part) {
  part.value_begin = begin;
  size_t rest = begin;
  if (begin < text.size() && (text[begin] == '"' || text[begin] == '\'' || text[begin] == '{')) {
    rest = ReadEnclosed(text, begin, part.value);
  }
  const size_t semicolon = std::min(text.find(';', rest), text.size());
  size_t end = semicolon;
  while (end > rest && IsBlank(text[end - 1])) --end;
  part.value.append(text.substr(rest, end - rest));
  part.value_end = end;
  return semicolon + 1;
}

}  // namespace

std::vector<ConnectionStringPart> SplitConnectionString(std::string_view text) {
  std::vector<ConnectionStringPart> parts;
  size_t start = 0;
  while (start < text.size()) {
    const size_t equals = text.find_first_of("=;", start);
    if (equals == std::string_view::npos) break;
    if (text[equals] == ';') {  // a part without "="
      start = equals + 1;
      continue;
    }
    ConnectionStringPart part;
    part.key = std::string(TrimmedOfControls(text.substr(start, equals - start)));
    size_t value = equals + 1;
    while (value < text.size() && IsBlank(text[value])) ++value;
    start = ReadValue(text, value, part);
    if (!part.key.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

ConnectionString::ConnectionString(std::string_view text) {
  for (ConnectionStringPart& part : SplitConnectionString(text)) {
    values_[LowerAscii(part.key)] = std::move(part.value);
  }
}

bool ConnectionString::Has(std::string_view key) const {
  return values_.count(LowerAscii(key)) > 0;
}

void ConnectionString::Remove(std::string_view key) { values_.erase(LowerAscii(key)); }

std::optional<std::string> ConnectionString::Get(std::string_view key) const {
  const auto it = values_.find(LowerAscii(key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace sorrel::db
