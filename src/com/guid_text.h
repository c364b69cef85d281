// The GUIDs of the identity tables ("{E7AA3042-...}") as Windows' GUID values. Pure
// function; thread-safe.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>

#include <string_view>

namespace sorrel::com {

// GUID_NULL when the text is no GUID in braces.
GUID GuidFromText(std::string_view text);

}  // namespace sorrel::com
