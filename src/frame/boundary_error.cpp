/*
 * Formats an hresult as eight upper-case hexadecimal digits after "0x".
 */
#include "frame/boundary_error.h"

#include <cstdio>

namespace sorrel {

std::string HResultText(int32_t hresult) {
  char text[16];
  // The unsigned cast prints a negative code as its bit pattern: -2147418113 gives "0x8000FFFF".
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(hresult));
  return text;
}

}  // namespace sorrel
