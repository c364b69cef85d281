#include <windows.h>

#include "common/codepage.h"
#include "frame/wide_text.h"

namespace sorrel {

// On Windows the pages' 8-bit code page is the ANSI code page of the host (Windows-1252 on
// Western European systems); the system converts, with "?" for what the code page lacks and
// no "best fit" look-alikes.
namespace {

// A character beyond the Basic Multilingual Plane is two UTF-16 units, which the conversion
// would turn into two "?": it becomes one "?", as on Linux.
std::wstring OneUnitPerCharacter(std::wstring wide) {
  size_t kept = 0;
  for (size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                      wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    wide[kept++] = pair ? L'?' : wide[i];
    if (pair) ++i;
  }
  wide.resize(kept);
  return wide;
}

}  // namespace

std::string Utf8ToCp1252(std::string_view utf8) {
  const std::wstring wide = OneUnitPerCharacter(Utf8ToWide(utf8));
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                         0, "?", nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), length, "?",
                      nullptr);
  return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  return WideToUtf8(CodePageToWide(cp1252, CP_ACP));
}

}  // namespace sorrel
