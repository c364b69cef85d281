#include "codecs/file_name.h"

#include <algorithm>

#include "common/div_utls.h"
#include "frame/file_path.h"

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

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool IsPathCharacter(char c) {
  return c == '\\' || kNotInFileName.find(c) != std::string_view::npos || IsControl(c);
}

void ReplaceControlCharacters(std::string& text) {
  std::replace_if(text.begin(), text.end(), IsControl, '_');
}

// The longest component of a path, in bytes.
size_t LongestComponent(std::string_view path) {
  size_t longest = 0;
  size_t start = 0;
  for (size_t slash = path.find_first_of(kPathSeparators); ;
       slash = path.find_first_of(kPathSeparators, start)) {
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    longest = std::max(longest, end - start);
    if (slash == std::string_view::npos) return longest;
    start = slash + 1;
  }
}

// The first max_bytes bytes of UTF-8 text, cut back to the start of a character.
std::string_view CutUtf8ToBytes(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string CleanFileName(std::string_view text) {
  std::string result(text);
  for (const Replacement& r : kReplacements) ReplaceAll(result, r.from, r.to);
  ReplaceControlCharacters(result);
  return result;
}

std::string SafeName(std::string_view description) {
  return CleanFileName(CopyLeft(description, kSafeNameMaxChars));
}

std::string WithoutPathCharacters(std::string_view text) {
  std::string result(text);
  std::replace_if(result.begin(), result.end(), IsPathCharacter, '_');
  return result;
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name.find("..") == std::string_view::npos &&
         std::none_of(name.begin(), name.end(), [](char c) {
           return kNotInFileName.find(c) != std::string_view::npos || IsControl(c);
         });
}

std::string FitNameToFileSystem(std::string_view name,
                                const std::function<std::string(std::string_view name)>& build) {
  const std::string whole = build(name);
  std::string_view cut = name;
  std::string path = whole;
  // Each round cuts by the excess; one round is enough unless building shortens the name on
  // its own (characters an 8-bit reduction turns into "?").
  for (size_t longest = LongestComponent(path); longest > kMaxFileNameBytes;
       longest = LongestComponent(path)) {
    if (cut.empty()) return whole;
    const size_t excess = longest - kMaxFileNameBytes;
    cut = CutUtf8ToBytes(cut, cut.size() > excess ? cut.size() - excess : 0);
    path = build(cut);
  }
  return path;
}

}  // namespace sorrel
