// UTF-8 (our text inside) <-> UTF-16 (Windows' wide strings and automation BSTRs).
//
// Invalid sequences on either side become U+FFFD, never an error: a page's text always
// arrives. A BSTR is read by its length, so embedded NULs survive. Pure functions;
// thread-safe.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace sorrel::com {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// A new BSTR (the caller frees it with SysFreeString); nullptr only when memory runs out.
BSTR BstrFromUtf8(std::string_view utf8);
// A null BSTR reads as "".
std::string Utf8FromBstr(BSTR text);

}  // namespace sorrel::com
