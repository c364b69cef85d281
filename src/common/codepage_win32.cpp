#include <windows.h>

#include "common/codepage.h"
#include "frame/wide_text.h"

namespace sorrel {

// On Windows the pages' 8-bit code page is the ANSI code page of the host (Windows-1252 on
// Western European systems); the system converts, with "?" for what the code page lacks and
// no "best fit" look-alikes.
std::string Utf8ToCp1252(std::string_view utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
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
