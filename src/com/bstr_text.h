// Automation BSTRs <-> our UTF-8 text.
//
// A BSTR is read by its length, so embedded NULs survive; invalid UTF-16 or UTF-8 becomes
// U+FFFD, never an error: a page's text always arrives. Pure functions; thread-safe.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace sorrel::com {

// A new BSTR (the caller frees it with SysFreeString); nullptr only when memory runs out.
BSTR BstrFromUtf8(std::string_view utf8);
// A null BSTR reads as "".
std::string Utf8FromBstr(BSTR text);

}  // namespace sorrel::com
