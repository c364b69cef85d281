/*
 * Parses a 32-bit integer by hand: trims spaces, takes one sign, picks base 16 from a "0x", "0X"
 * or "$" prefix (else base 10), then accumulates the digits in 64 bits and throws ConversionError
 * on any text it rejects.
 */
#include "common/str_to_int.h"

#include <string>

#include "frame/error.h"

namespace sorrel {
namespace {

// Only the space character is trimmed; tabs and other blanks make the text invalid.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

int DigitValue(char c, int base) {
  // 99 is at least either base, so any other character gives -1; likewise 'a' to 'f' give -1 in
  // base 10.
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

int32_t StrToInt(std::string_view text) {
  // Declared to return int32_t so that it fits in return statements; it always throws, quoting the
  // untrimmed text.
  const auto fail = [&]() -> int32_t {
    throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
  };
  std::string_view rest = TrimBlanks(text);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    rest.remove_prefix(2);
  } else if (rest.starts_with("$")) {
    base = 16;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return fail();
  int64_t value = 0;
  for (const char c : rest) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return fail();
    value = value * base + digit;
    // Checking the bound after each digit keeps the 64-bit sum from overflowing while still
    // letting hexadecimal patterns up to 0xFFFFFFFF through.
    if (value > int64_t{0x100000000}) return fail();
  }
  if (negative) value = -value;
  // Hexadecimal texts may spell the bit pattern of a negative number ("0xFFFFFFFF" is -1).
  if (base == 16 && !negative && value > INT32_MAX && value <= UINT32_MAX) {
    value -= int64_t{0x100000000};
  }
  if (value < INT32_MIN || value > INT32_MAX) return fail();
  return static_cast<int32_t>(value);
}

}  // namespace sorrel
