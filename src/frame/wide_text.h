// UTF-8 and UTF-16 for the wide-character Windows API: text inside the objects is UTF-8, the
// *W functions take and give UTF-16. Windows builds only. Invalid input becomes U+FFFD.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

std::wstring Utf8ToWide(std::string_view utf8);
// 8-bit text of a Windows code page (CP_UTF8, CP_ACP, ...) to UTF-16.
std::wstring CodePageToWide(std::string_view text, unsigned code_page);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace sorrel
