#include "common/connection_string_mask.h"

#include <cctype>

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

}  // namespace

std::string MaskConnectionPasswords(std::string_view text) {
  std::string out;
  size_t copied = 0;
  for (const db::ConnectionStringPart& part : db::SplitConnectionString(text)) {
    if (!IsPasswordKey(part.key)) continue;
    out.append(text.substr(copied, part.value_begin - copied));
    out.append("***");
    copied = part.value_end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace sorrel
