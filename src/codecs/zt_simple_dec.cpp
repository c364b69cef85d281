#include "codecs/zt_simple_dec.h"

#include "common/codepage.h"
#include "common/div_utls.h"

namespace sorrel {
namespace {

// Computed in unsigned arithmetic: the product leaves the range of int on ordinary input,
// and only its low 16 bits matter.
uint16_t NextKey(uint8_t cipher_byte, uint16_t key) {
  const uint32_t sum = uint32_t{cipher_byte} + key;
  return static_cast<uint16_t>(sum * kCipherMultiplier + kCipherAddend);
}

}  // namespace

std::string SimpleEncrypt(std::string_view text_utf8, uint16_t key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string plain = ReduceTo8Bit(text_utf8);
  std::string hex;
  hex.reserve(plain.size() * 2);
  for (const char c : plain) {
    const auto cipher = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ (key >> 8));
    hex += kHex[cipher >> 4];
    hex += kHex[cipher & 15];
    key = NextKey(cipher, key);
  }
  return hex;
}

std::string SimpleDecrypt(std::string_view hex_utf8, uint16_t key) {
  // Pairs are counted in 8-bit characters: "1B\xC3\x84" is "1B" and one odd character.
  const std::string hex = Utf8ToCp1252(hex_utf8);
  std::string plain;
  plain.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return "";
    const auto cipher = static_cast<uint8_t>(high * 16 + low);
    plain += static_cast<char>(cipher ^ (key >> 8));
    key = NextKey(cipher, key);
  }
  return ReduceTo8Bit(plain);
}

}  // namespace sorrel
