/*
 * Implements the shared UTF-8 text helpers and the 17-digit time-stamp identifiers. An identifier
 * is built in four steps: a LocalDateTime becomes a millisecond count (ToMilliseconds), a sequence
 * step keeps the count rising, the count turns back into a LocalDateTime (FromMilliseconds), and
 * FormatTimeStampID prints it. The sequence step is NextTimeStamp for a TimeStampIdSource and the
 * Env's ClaimTimeStampMs for NewTimeStampID. Character-based helpers treat a lead byte together
 * with its continuation bytes as one character, so they cut only between characters. TryStrToInt
 * parses by hand with a bound check after each digit, and StrToInt turns its nullopt into a
 * ConversionError.
 */
#include "common/div_utls.h"

#include <chrono>
#include <cstdio>

#include "common/codepage.h"
#include "frame/env.h"
#include "frame/error.h"
#include "frame/text_trim.h"
#include "frame/time_stamp_sequence.h"

namespace sorrel {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;
using std::chrono::sys_days;

// The local fields are counted as if they were UTC, with no time-zone shift, and FromMilliseconds
// reverses this exactly: 1970-01-02 00:00:00.005 gives 86400005.
int64_t ToMilliseconds(const LocalDateTime& t) {
  const sys_days date{std::chrono::year{t.year} / t.month / t.day};
  const auto ms = date.time_since_epoch() + std::chrono::hours{t.hour} +
                  std::chrono::minutes{t.minute} + std::chrono::seconds{t.second} +
                  milliseconds{t.millisecond};
  return std::chrono::duration_cast<milliseconds>(ms).count();
}

LocalDateTime FromMilliseconds(int64_t total_ms) {
  const milliseconds ms{total_ms};
  // floor, not truncation, keeps the time of day inside one day for counts before the epoch: -1 ms
  // becomes the previous day at 23:59:59.999.
  const auto date = std::chrono::floor<days>(ms);
  const std::chrono::year_month_day ymd{sys_days{date}};
  const std::chrono::hh_mm_ss<milliseconds> time{ms - date};
  return {static_cast<int>(ymd.year()),         static_cast<int>(unsigned{ymd.month()}),
          static_cast<int>(unsigned{ymd.day()}), static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
          static_cast<int>(time.subseconds().count())};
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the end of the first count characters of text (text.size() when shorter).
size_t ByteOffsetOfCharacter(std::string_view text, size_t count) {
  // Each pass steps over one lead byte and the continuation bytes after it. In "Mü", a count of 2
  // gives offset 3, because ü takes two bytes.
  size_t i = 0;
  for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
    ++i;
    while (i < text.size() && IsContinuationByte(text[i])) ++i;
  }
  return i;
}

// A part of an event template as the 255-character 8-bit strings of old held it.
std::string AsShortString(std::string_view utf8) {
  constexpr size_t kShortStringLength = 255;
  // The cut is made on the Windows-1252 bytes, which hold one character each, so 255 bytes are
  // exactly 255 characters before converting back.
  std::string bytes = Utf8ToCp1252(utf8);
  if (bytes.size() > kShortStringLength) bytes.resize(kShortStringLength);
  return Cp1252ToUtf8(bytes);
}

}  // namespace

std::string TimeStampIdSource::Next(const LocalDateTime& now) {
  // The sequence step gets the last issued millisecond (empty on the first call) and the clock's
  // millisecond. Its answer is kept for the next call.
  last_ms_ = NextTimeStamp(last_ms_, ToMilliseconds(now));
  return FormatTimeStampID(FromMilliseconds(*last_ms_));
}

std::string NewTimeStampID(Env& env) {
  // Holds no state of its own; ordering across callers comes entirely from the Env's
  // ClaimTimeStampMs.
  return FormatTimeStampID(FromMilliseconds(env.ClaimTimeStampMs(ToMilliseconds(env.Now()))));
}

std::string FormatTimeStampID(const LocalDateTime& t) {
  // The year is printed unpadded with %d, so only a four-digit year yields the 17 characters of
  // kIdLength. The buffer fits the widest int fields.
  char text[40];
  std::snprintf(text, sizeof(text), "%d%02d%02d%02d%02d%02d%03d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.millisecond);
  return text;
}

bool IsValidID(std::string_view id) { return Utf8Length(id) == kIdLength; }

size_t Utf8Length(std::string_view text) {
  size_t length = 0;
  // Each pass counts one character: "Müller" is 7 bytes but 6 characters.
  for (size_t i = 0; i < text.size(); ++length) {
    ++i;
    while (i < text.size() && IsContinuationByte(text[i])) ++i;
  }
  return length;
}

std::string CopyLeft(std::string_view text, int64_t count) {
  // Returning before the cast keeps a negative count from turning into a huge size_t.
  if (count <= 0) return {};
  return std::string(text.substr(0, ByteOffsetOfCharacter(text, static_cast<size_t>(count))));
}

std::string ReplaceFirst(std::string_view text, std::string_view placeholder,
                         std::string_view value) {
  const size_t at = text.find(placeholder);
  if (at == std::string_view::npos) return std::string(text);
  // Only the parts around the placeholder pass through AsShortString; the value is appended as
  // given and is never cut.
  return AsShortString(text.substr(0, at)) + std::string(value) +
         AsShortString(text.substr(at + placeholder.size()));
}

std::string TextAfter(std::string_view text, std::string_view separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return {};
  // rest starts at the separator, and skipping its first whole character (even a multi-byte one)
  // leaves the text that follows it.
  const std::string_view rest = text.substr(at);
  return std::string(rest.substr(ByteOffsetOfCharacter(rest, 1)));
}

std::string TextBefore(std::string_view text, std::string_view separator) {
  const size_t at = text.find(separator);
  // A separator at the very start also gives "", the same as when it is absent.
  if (at == std::string_view::npos) return {};
  return std::string(text.substr(0, at));
}

std::string Trim(std::string_view text) { return std::string(TrimmedOfControls(text)); }

std::optional<int32_t> TryStrToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before any hex prefix, so "-$10" gives -16 and "$-10" is rejected.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Nothing left after the blanks, sign or prefix is rejected: "", "-" and "$" all give nullopt.
  if (i == text.size()) return std::nullopt;
  // The bound is 2147483647 for positive decimal, 2147483648 for negative decimal, and 4294967295
  // for hex of either sign.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checking after every digit keeps the magnitude below 16 times the limit, far from uint64
    // overflow.
    if (magnitude > limit) return std::nullopt;
  }
  // Wrap-around of the 32-bit register, as for hexadecimal FFFFFFFF = -1.
  const auto bits = static_cast<uint32_t>(negative ? (~magnitude + 1) : magnitude);
  // "-2147483648" gives ~0x80000000+1, whose low 32 bits are 0x80000000, which is INT_MIN.
  return static_cast<int32_t>(bits);
}

int32_t StrToInt(std::string_view text) {
  if (auto value = TryStrToInt(text)) return *value;
  throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

int HexDigit(char c) {
  // Also serves decimal parsing: the caller rejects a result of base or more, so 'a' fails in base
  // 10.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace sorrel
