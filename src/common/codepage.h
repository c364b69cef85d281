// The 8-bit code page of this system's files, paths and ciphers: Windows-1252 on Linux (by
// table, codepage_posix.cpp), the host's ANSI code page on Windows (codepage_win32.cpp).
//
// Text inside the process is UTF-8. "Reducing to 8-bit" is Utf8ToCp1252: characters that
// the code page cannot hold become "?". Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

// UTF-8 to Windows-1252 (ANSI code page) bytes; unknown characters and invalid sequences
// become "?".
std::string Utf8ToCp1252(std::string_view utf8);
// Windows-1252 (ANSI code page) bytes to UTF-8 (Linux maps the five undefined bytes to
// U+FFFD; Windows as its code page table says).
std::string Cp1252ToUtf8(std::string_view cp1252);
bool IsValidUtf8(std::string_view text);
// UTF-8 text reduced to what Windows-1252 holds and back: the text as an 8-bit host sees it.
inline std::string ReduceTo8Bit(std::string_view utf8) { return Cp1252ToUtf8(Utf8ToCp1252(utf8)); }

}  // namespace sorrel
