// The string cipher: any text deciphers without fault, and enciphering then deciphering
// gives back the text as an 8-bit host holds it.
#include <cstdint>
#include <string>

#include "codecs/zt_simple_dec.h"
#include "common/codepage.h"
#include "fuzz_check.h"

using sorrel::fuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t key = static_cast<uint16_t>(data[0] << 8 | data[1]);
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string hex = sorrel::SimpleEncrypt(text, key);
  const std::string plain = sorrel::ReduceTo8Bit(text);
  FuzzCheck(hex.size() == 2 * plain.size(), "two digits per byte of the 8-bit text's UTF-8");
  FuzzCheck(sorrel::SimpleDecrypt(hex, key) == plain, "round trip");

  sorrel::SimpleDecrypt(text, key);  // anything at all: no fault
  return 0;
}
