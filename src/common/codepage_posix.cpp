/*
 * Converts between Windows-1252 and UTF-8 by table lookup: bytes below 0x80 and from 0xA0 up equal
 * their code point, and bytes 0x80..0x9F go through kHighControls.
 */
#include <array>
#include <cstdint>

#include "common/codepage.h"
#include "common/utf8_decode.h"

namespace sorrel {
namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves undefined.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The encoding width follows from the code point: U+00E9 is below 0x800 and becomes the two bytes
// 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

char EncodeCp1252(char32_t code) {
  // These ranges map to the same byte value, so a code point from 0x80 to 0x9F is not one of them
  // and falls through to the table search.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (size_t k = 0; k < kHighControls.size(); ++k) {
    // The table entry at index k stands for byte 0x80+k; zero entries are skipped so that U+0000
    // cannot match them.
    if (kHighControls[k] != 0 && kHighControls[k] == code) return static_cast<char>(0x80 + k);
  }
  return '?';
}

}  // namespace

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t code = unicode::DecodeUtf8(utf8, i);
    out.push_back(code == unicode::kInvalid ? '?' : EncodeCp1252(code));
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (const char c : cp1252) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else if (byte < 0xA0) {
      // The index is byte minus 0x80, so byte 0x80 reads entry 0.
      const char32_t code = kHighControls[byte - 0x80];
      AppendUtf8(out, code == 0 ? char32_t{0xFFFD} : code);
    } else {
      AppendUtf8(out, byte);
    }
  }
  return out;
}

}  // namespace sorrel
