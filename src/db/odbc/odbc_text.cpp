/*
 * Converts text between UTF-8 and UTF-16 one code point at a time and packs it as the bytes ODBC's
 * text C type carries. NextCodePoint decodes one UTF-8 sequence, giving U+FFFD for each bad lead
 * byte, and AppendUtf8 encodes a code point back. The public converters are built on these two.
 * ToOdbcTextBytes and FromOdbcTextBytes pass UTF-8 through untouched on the narrow path.
 * Utf16PieceLength keeps pieces sent at execution from splitting a surrogate pair.
 */
#include "db/odbc/odbc_text.h"

#include <algorithm>
#include <cstring>

namespace sorrel::db {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at text[pos]; pos moves past it. Malformed input (a stray or
// missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF) is one
// U+FFFD for its first byte.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  size_t extra = 0;
  char32_t code = 0;
  char32_t smallest = 0;
  // The lead byte fixes the length: C2..DF starts two bytes, E0..EF three and F0..F4 four. C0, C1
  // and F5 and up could only be overlong or beyond U+10FFFF, and 80..BF are continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, code = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, code = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, code = lead & 0x07, smallest = 0x10000;
  } else {
    return kReplacement;
  }
  // For a sequence cut off by the end of the text, only its lead byte is consumed, and decoding
  // resumes at the next byte.
  if (text.size() - pos < extra) return kReplacement;
  for (size_t i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    // On failure pos still points just past the lead, so the bytes that follow are decoded again
    // on their own: E2 82 41 gives U+FFFD, U+FFFD, 'A'.
    if ((next & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (next & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, below 0x800, an overlong form; ED A0 80 decodes to U+D800, a
  // surrogate; both become U+FFFD.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  pos += extra;
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // No UTF-8 sequence yields more UTF-16 units than it has bytes, so this reserve is an upper
  // bound.
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t code = NextCodePoint(utf8, pos);
    if (code < 0x10000) {
      out += static_cast<char16_t>(code);
    } else {
      // Example: for U+1F600, subtracting 0x10000 leaves 0xF600; its top ten bits, 0x3D, give D83D
      // and its low ten bits, 0x200, give DE00.
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() + utf16.size() / 2);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      // The ++i consumes the low half here, so the loop's own ++i moves past the whole pair.
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
    } else {
      // A high half without a low half after it, or a low half on its own, becomes U+FFFD.
      AppendUtf8(out, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit);
    }
  }
  return out;
}

std::string ToOdbcTextBytes(std::string_view utf8) {
  if (!kOdbcWide) return std::string(utf8);
  const std::u16string wide = Utf8ToUtf16(utf8);
  // The UTF-16 units are copied as raw bytes in host order, two bytes per unit.
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
}

std::string FromOdbcTextBytes(std::string bytes) {
  if (!kOdbcWide) return bytes;
  std::u16string wide(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(char16_t));
  return Utf16ToUtf8(wide);
}

size_t Utf16PieceLength(std::string_view utf16_bytes, size_t sent, size_t most) {
  size_t piece = std::min(most, utf16_bytes.size() - sent);
  // Only a piece that stops before the end and can still shrink is checked. Example: with 10 bytes
  // left and most 4, if the piece's second unit is D83D the piece drops to 2 bytes, and the pair
  // goes whole in the next piece.
  if (sent + piece < utf16_bytes.size() && piece > sizeof(char16_t)) {
    char16_t last = 0;
    std::memcpy(&last, utf16_bytes.data() + sent + piece - sizeof last, sizeof last);
    if (IsHighSurrogate(last)) piece -= sizeof last;
  }
  return piece;
}

}  // namespace sorrel::db
