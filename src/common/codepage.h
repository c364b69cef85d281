// Windows-1252, the 8-bit code page of this system's files, paths and ciphers.
//
// Text inside the process is UTF-8. "Reducing to 8-bit" is Utf8ToCp1252: characters that
// Windows-1252 cannot hold become "?". Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

// UTF-8 to Windows-1252 bytes; unknown characters and invalid sequences become "?".
std::string Utf8ToCp1252(std::string_view utf8);
// Windows-1252 bytes to UTF-8 (the five undefined bytes map to U+FFFD).
std::string Cp1252ToUtf8(std::string_view cp1252);
bool IsValidUtf8(std::string_view text);
// UTF-8 text reduced to what Windows-1252 holds and back: the text as an 8-bit host sees it.
inline std::string ReduceTo8Bit(std::string_view utf8) { return Cp1252ToUtf8(Utf8ToCp1252(utf8)); }

}  // namespace sorrel
