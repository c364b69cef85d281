#include "codecs/file_name.h"

#include "common/div_utls.h"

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

}  // namespace

std::string CleanFileName(std::string_view text) {
  std::string result(text);
  for (const Replacement& r : kReplacements) ReplaceAll(result, r.from, r.to);
  return result;
}

std::string SafeName(std::string_view description) {
  return CleanFileName(CopyLeft(description, kSafeNameMaxChars));
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace sorrel
