// StrToInt: the platform's strict text-to-integer conversion.
//
// Accepts optional blanks around, an optional sign and decimal digits (or "0x"/"$" followed
// by hexadecimal digits) within 32 bits. Anything else, the empty text included, throws
// ConversionError "'<text>' is not a valid integer value". Pure; thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

namespace sorrel {

int32_t StrToInt(std::string_view text);

}  // namespace sorrel
