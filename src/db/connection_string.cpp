#include "db/connection_string.h"

#include "frame/ascii_case.h"

namespace sorrel::db {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace

ConnectionString::ConnectionString(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find(';');
    const std::string_view part = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(part.substr(0, equals));
    if (key.empty()) continue;
    values_[LowerAscii(key)] = std::string(Unquote(Trim(part.substr(equals + 1))));
  }
}

bool ConnectionString::Has(std::string_view key) const {
  return values_.count(LowerAscii(key)) > 0;
}

std::optional<std::string> ConnectionString::Get(std::string_view key) const {
  const auto it = values_.find(LowerAscii(key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace sorrel::db
