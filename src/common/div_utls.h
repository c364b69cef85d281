// DivUtls: the small text helpers every part of the system shares, and the time-stamp
// identifiers the system gives its own documents, events, tasks and tests.
//
// Text is UTF-8 throughout. Where a helper counts or cuts "characters" it counts Unicode code
// points, as the host's character strings count characters, never bytes: "Müller" is six
// characters long. In text that is not valid UTF-8, a byte followed by continuation bytes
// (10xxxxxx) counts as one character with them; any other byte counts as one.
//
// The text helpers are pure functions and thread-safe. NewTimeStampID is as thread-safe as
// its Env's ClaimTimeStampMs (the real Env's is); a TimeStampIdSource object is not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorrel {

class Env;
struct LocalDateTime;

// ---- Time-stamp identifiers --------------------------------------------------------------

// Length of every identifier the system makes (documents, contacts, events, tasks, tests).
inline constexpr size_t kIdLength = 17;

// Issues strictly increasing time-stamp identifiers: the local time as yyyymmddhhnnsszzz.
// When the clock gives a value not above the last one issued (two calls in the same
// millisecond, or a clock that went back), the millisecond after the last one is used, so no
// two identifiers of one source are equal.
class TimeStampIdSource {
 public:
  std::string Next(const LocalDateTime& now);

 private:
  std::optional<int64_t> last_ms_;  // Milliseconds since 1970-01-01 00:00 local time.
};

// A new 17-digit identifier from env.Now(), strictly increasing in the Env's scope (the real
// Env: every process of the machine; see Env::ClaimTimeStampMs). Does not pause: uniqueness
// comes from the sequence, not from waiting.
std::string NewTimeStampID(Env& env);

// The 17 digits of a local date and time, year, month, day, hour, minute, second, millisecond.
std::string FormatTimeStampID(const LocalDateTime& t);

// True when id is exactly 17 characters long, whatever they are. Characters, not bytes: the
// host counted characters, so a 17-character text with an umlaut (18 bytes of UTF-8) passes
// as it always did. (The host counted UTF-16 units; only characters beyond U+FFFF, which no
// identifier holds, would count differently.)
bool IsValidID(std::string_view id);

// ---- Text helpers ------------------------------------------------------------------------

// Number of characters (code points) of UTF-8 text.
size_t Utf8Length(std::string_view text);

// The first count characters of text; all of it when shorter; "" when count <= 0.
std::string CopyLeft(std::string_view text, int64_t count);

// Replaces the first occurrence of placeholder (case-sensitive) with value. The parts before
// and after it are each held as at most 255 Windows-1252 characters, as the event templates
// always were: longer parts are cut, and characters Windows-1252 lacks become "?". The value
// is inserted unchanged. Without an occurrence the text comes back unchanged. For file names
// and masks, where nothing may be cut, the document members use ReplaceFirstUncut instead.
std::string ReplaceFirst(std::string_view text, std::string_view placeholder,
                         std::string_view value);

// Everything after the first character of the first occurrence of separator; "" when absent.
// With a separator of two or more characters the result still begins with its second one:
// TextAfter("a::b", "::") is ":b".
std::string TextAfter(std::string_view text, std::string_view separator);

// Everything before the first occurrence of separator; "" when absent.
std::string TextBefore(std::string_view text, std::string_view separator);

// The value 0-15 of a hexadecimal digit (either case), or -1 for any other character.
int HexDigit(char c);

// text without leading and trailing blanks and control characters (bytes up to ' ').
std::string Trim(std::string_view text);

// Strict text-to-integer conversion of the class library: optional leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$", "x" or "0x". No
// trailing characters. Hexadecimal values up to FFFFFFFF wrap into the negative range.
// Returns nullopt for anything else, including values out of the 32-bit range.
std::optional<int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt, but throws ConversionError "'text' is not a valid integer value".
int32_t StrToInt(std::string_view text);

}  // namespace sorrel
