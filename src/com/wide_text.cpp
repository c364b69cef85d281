/*
 * Converts between UTF-8, UTF-16 and BSTR using a two-pass Windows conversion: one pass to measure
 * the output, one to fill it. Lengths above INT_MAX are clamped, and empty input returns at once.
 */
#include "com/wide_text.h"

#include <climits>

namespace sorrel::com {
namespace {

// Windows' conversion functions count in int; longer texts do not reach a page.
int ClampedLength(size_t length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  // The conversion functions refuse a zero input length, so empty text returns before calling
  // them.
  if (utf8.empty()) return {};
  const int length = ClampedLength(utf8.size());
  // With a null buffer and a zero size the call returns only the needed length in UTF-16 units.
  const int wide_length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wide_length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = ClampedLength(wide.size());
  const int utf8_length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(utf8_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}

BSTR BstrFromUtf8(std::string_view utf8) {
  const std::wstring wide = WideFromUtf8(utf8);
  // The explicit length keeps any embedded NULs in the BSTR.
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string Utf8FromBstr(BSTR text) {
  if (text == nullptr) return {};
  return Utf8FromWide(std::wstring_view(text, SysStringLen(text)));
}

}  // namespace sorrel::com
