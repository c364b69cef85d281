#include "codecs/file_name.h"

namespace sorrel {
namespace {

// The characters a file name piece may not hold, in the order they are replaced. The acute
// accent is U+00B4 in UTF-8; an empty replacement removes the character.
struct Replacement {
  std::string_view from;
  std::string_view to;
};
constexpr Replacement kReplacements[] = {
    {",", "_"},  {">", "_"}, {"<", "_"}, {":", "_"}, {";", "_"},       {"+", "_"},
    {"*", "_"},  {"#", "_"}, {"&", "_"}, {"%", "_"}, {"~", "_"},       {"!", "_"},
    {"|", "_"},  {"`", "_"}, {"\xC2\xB4", "_"},      {"?", "_"},       {"/", "_"},
    {"\\", "_"}, {"'", "_"}, {"\"", ""}, {" ", "_"},
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Byte length of the first max_chars UTF-8 characters of text (continuation bytes do not
// start a character).
size_t PrefixBytes(std::string_view text, size_t max_chars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == max_chars) return i;
    ++chars;
  }
  return text.size();
}

}  // namespace

std::string CleanFileName(std::string_view text) {
  std::string result(text);
  for (const Replacement& r : kReplacements) ReplaceAll(result, r.from, r.to);
  return result;
}

std::string SafeName(std::string_view description) {
  return CleanFileName(description.substr(0, PrefixBytes(description, kSafeNameMaxChars)));
}

}  // namespace sorrel
