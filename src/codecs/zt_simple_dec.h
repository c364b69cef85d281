// zt_simple_dec: the string cipher: a small symmetric scrambling of short texts into
// upper-case hexadecimal text and back, used for the paths handed to the pages and for
// stored passwords. It hides, it does not protect.
//
// The key is 16-bit and is also the running state of the key stream: after every byte,
// key = (cipher byte + key) * kCipherMultiplier + kCipherAddend (mod 65536), in both
// directions. The plain side is 8-bit (Windows-1252) text whose UTF-8 form is what gets
// enciphered; the API takes and gives UTF-8 and does the reductions itself.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorrel {

inline constexpr uint16_t kCipherMultiplier = 52845;
inline constexpr uint16_t kCipherAddend = 22719;
// The one key every caller of both deliverables uses.
inline constexpr uint16_t kSystemCipherKey = 0x5A3C;

// Reduces text to what Windows-1252 holds ("?" for the rest) and enciphers the UTF-8 bytes
// of that: two upper-case hexadecimal digits per byte. Cannot fail.
std::string SimpleEncrypt(std::string_view text_utf8, uint16_t key);

// Deciphers hexadecimal text (either case) and gives the deciphered bytes read as UTF-8,
// reduced to Windows-1252 ("?" for invalid sequences and what the code page cannot hold),
// as UTF-8 text. The text is first reduced to Windows-1252 and read in pairs of those 8-bit
// characters; a last odd character (a digit, an umlaut or the euro sign alike) is ignored.
// A pair that is not two hexadecimal digits gives "".
std::string SimpleDecrypt(std::string_view hex_utf8, uint16_t key);

}  // namespace sorrel
