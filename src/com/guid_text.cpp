/*
 * Parses braced GUID text through CLSIDFromString; any text that fails to parse yields GUID_NULL.
 */
#include "com/guid_text.h"

#include <objbase.h>

#include <string>

#include "frame/wide_text.h"

namespace sorrel::com {

GUID GuidFromText(std::string_view text) {
  GUID guid{};
  const std::wstring wide = Utf8ToWide(text);
  if (FAILED(CLSIDFromString(wide.c_str(), &guid))) return GUID_NULL;
  return guid;
}

}  // namespace sorrel::com
