// Connection strings and their masking for the logs and answers: a password that the rest
// of the text does not hold never shows in the masked text, whether the database layer's
// reader or an ODBC driver (which takes quotes as plain characters) would read it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/connection_string_mask.h"
#include "db/connection_string.h"
#include "fuzz_check.h"

using sorrel::fuzz::FuzzCheck;
using sorrel::db::ConnectionStringPart;
using sorrel::db::SplitConnectionString;

namespace {

// A key whose last word is "password" or "pwd", in any case.
bool NamesAPassword(const std::string& key) {
  std::string lower;
  for (const char c : key) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const std::string_view word : {"password", "pwd"}) {
    if (!lower.ends_with(word)) continue;
    if (lower.size() == word.size()) return true;
    const auto before = static_cast<unsigned char>(lower[lower.size() - word.size() - 1]);
    if (!std::isalnum(before) && before != '_') return true;
  }
  return false;
}

// A value as it stands in the text: [begin, end).
struct Span {
  size_t begin, end;
};

// The password values an ODBC driver would read: parts split at ";" outside braces, a
// value in braces running to its closing brace ("}}" inside it), quotes not special.
std::vector<Span> OdbcPasswordValues(std::string_view text) {
  std::vector<Span> values;
  size_t at = 0;
  while (at < text.size()) {
    const size_t equals = text.find('=', at);
    const size_t semicolon = text.find(';', at);
    if (equals == std::string_view::npos) break;
    if (semicolon < equals) {
      at = semicolon + 1;
      continue;
    }
    std::string key(text.substr(at, equals - at));
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
    size_t begin = equals + 1;
    while (begin < text.size() && text[begin] == ' ') ++begin;
    size_t end = begin;
    if (begin < text.size() && text[begin] == '{') {
      for (end = begin + 1; end < text.size(); ++end) {
        if (text[end] != '}') continue;
        if (end + 1 < text.size() && text[end + 1] == '}') {
          ++end;
          continue;
        }
        ++end;
        break;
      }
    }
    end = std::min(text.find(';', end), text.size());
    if (NamesAPassword(key)) values.push_back({begin, end});
    at = end + 1;
  }
  return values;
}

// A secret shows in the masked text only where the text holds it outside its own place (a
// secret with "*" in it could meet the mask's own stars, and a blank one is everywhere).
void CheckHidden(std::string_view text, Span span, const std::string& masked) {
  std::string secret(text.substr(span.begin, span.end - span.begin));
  while (!secret.empty() && std::isspace(static_cast<unsigned char>(secret.back()))) secret.pop_back();
  if (secret.empty() || secret.find('*') != std::string::npos) return;
  if (secret.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return;
  const std::string elsewhere = std::string(text.substr(0, span.begin)) + "*" + std::string(text.substr(span.end));
  if (elsewhere.find(secret) != std::string::npos) return;
  FuzzCheck(masked.find(secret) == std::string::npos, "a password never shows in the masked text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<ConnectionStringPart> parts = SplitConnectionString(text);
  for (const ConnectionStringPart& part : parts) {
    FuzzCheck(part.value_begin <= part.value_end && part.value_end <= text.size(), "spans in the text");
  }
  sorrel::db::ConnectionString{text};

  // Every password either reader finds, the database layer's (quotes and braces) and an
  // ODBC driver's (braces only), is hidden.
  const std::string masked = sorrel::MaskConnectionPasswords(text);
  for (const ConnectionStringPart& part : parts) {
    if (NamesAPassword(part.key)) CheckHidden(text, {part.value_begin, part.value_end}, masked);
  }
  for (const Span& value : OdbcPasswordValues(text)) CheckHidden(text, value, masked);
  return 0;
}
