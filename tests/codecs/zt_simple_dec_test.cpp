#include "codecs/zt_simple_dec.h"

#include <gtest/gtest.h>

namespace sorrel {
namespace {

// Enciphered texts are stored (settings passwords) and handed to pages: their form is fixed.
TEST(SimpleCipherTest, KnownCipherTexts) {
  const struct {
    const char* plain;
    uint16_t key;
    const char* hex;
  } kCases[] = {
      {"", kSystemCipherKey, ""},
      {"Hello", kSystemCipherKey, "12EA1538CB"},        // five letters, ten digits
      {"\xC3\xBC", kSystemCipherKey, "99D7"},            // one umlaut, two UTF-8 bytes
      {"Gr\xC3\xBC\xC3\x9F" "e", kSystemCipherKey, "1D1CC341B6EDA7"},
      {"\xE2\x82\xAC", kSystemCipherKey, "B8E850"},      // the euro sign is in Windows-1252
      {"abc", 0, "61F21B"},
      // The key step's product passes the range of a signed 32-bit int here.
      {"Gr\xC3\xBC\xC3\x9F" "e aus Berlin", kSystemCipherKey, "1D1CC341B6EDA70ED2764469C00887DD526F"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SimpleEncrypt(c.plain, c.key), c.hex) << c.plain;
    EXPECT_EQ(SimpleDecrypt(c.hex, c.key), c.plain) << c.hex;
  }
}

TEST(SimpleCipherTest, CommonPrefixGivesCommonCipherPrefix) {
  const std::string a = SimpleEncrypt("/srv/docs/first.pdf", kSystemCipherKey);
  const std::string b = SimpleEncrypt("/srv/docs/second.pdf", kSystemCipherKey);
  EXPECT_EQ(a.substr(0, 20), b.substr(0, 20));  // "/srv/docs/" is 10 bytes
  EXPECT_NE(a.substr(20, 2), b.substr(20, 2));
}

TEST(SimpleCipherTest, DecryptReadingRules) {
  const std::string hex = SimpleEncrypt("Hello", kSystemCipherKey);
  std::string lower = hex;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(SimpleDecrypt(lower, kSystemCipherKey), "Hello");
  EXPECT_EQ(SimpleDecrypt(hex + "7", kSystemCipherKey), "Hello");  // odd last char ignored
  EXPECT_EQ(SimpleDecrypt("1", kSystemCipherKey), "");
  EXPECT_EQ(SimpleDecrypt("12EG", kSystemCipherKey), "");  // beyond F
  EXPECT_EQ(SimpleDecrypt("12 A", kSystemCipherKey), "");  // blank within a pair
  EXPECT_EQ(SimpleDecrypt("-1", kSystemCipherKey), "");
  // Pairs of 8-bit characters: a last umlaut or euro sign is an odd character, ignored.
  EXPECT_EQ(SimpleDecrypt("1B", kSystemCipherKey), "A");
  EXPECT_EQ(SimpleDecrypt("1B\xC3\x84", kSystemCipherKey), "A");
  EXPECT_EQ(SimpleDecrypt("1B93\xE2\x82\xAC", kSystemCipherKey), "AB");
  EXPECT_EQ(SimpleDecrypt("1B\xC3\x84" "0", kSystemCipherKey), "");  // an umlaut within a pair
}

TEST(SimpleCipherTest, WindowsCodePageRoundTripsAndTheRestBecomesQuestionMarks) {
  std::string all_8bit;  // every character Windows-1252 defines, as UTF-8
  for (const char* piece : {"\t !\"#$%&'()*+,-./0123456789:;<=>?@AZ[\\]^_`az{|}~",
                            "\xE2\x82\xAC\xE2\x80\x9A\xC6\x92\xE2\x80\x9E\xE2\x80\xA6\xC5\xA0\xC5\x93",
                            "\xC2\xA0\xC2\xA9\xC2\xB4\xC3\x80\xC3\x9F\xC3\xA4\xC3\xBF"}) {
    all_8bit += piece;
  }
  EXPECT_EQ(SimpleDecrypt(SimpleEncrypt(all_8bit, kSystemCipherKey), kSystemCipherKey), all_8bit);

  // Outside the code page: reduced before enciphering, as callers reduce paths.
  EXPECT_EQ(SimpleDecrypt(SimpleEncrypt("a\xE2\x86\x92" "b", kSystemCipherKey), kSystemCipherKey), "a?b");
}

TEST(SimpleCipherTest, DecipheredBytesThatAreNoUtf8BecomeQuestionMarks) {
  // Enciphering the single byte 0xFF by hand: 0xFF ^ (key >> 8).
  const auto cipher = static_cast<uint8_t>(0xFF ^ (kSystemCipherKey >> 8));
  char hex[3];
  std::snprintf(hex, sizeof(hex), "%02X", cipher);
  EXPECT_EQ(SimpleDecrypt(hex, kSystemCipherKey), "?");
}

}  // namespace
}  // namespace sorrel
