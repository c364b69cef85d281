/*
 * Converts between BSTRs and UTF-8 by way of wide strings, passing explicit lengths both ways so
 * that embedded NULs are kept.
 */
#include "com/bstr_text.h"

#include "frame/wide_text.h"

namespace sorrel::com {

BSTR BstrFromUtf8(std::string_view utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string Utf8FromBstr(BSTR text) {
  if (text == nullptr) return {};
  return WideToUtf8(std::wstring_view(text, SysStringLen(text)));
}

}  // namespace sorrel::com
