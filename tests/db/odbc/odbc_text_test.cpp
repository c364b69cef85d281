// UTF-8 <-> UTF-16 at the seam of the wide-character ODBC calls: what the objects hold goes
// to the driver and back unchanged, and what is not text becomes U+FFFD, never a cut-off
// string or a read past the end.
#include <gtest/gtest.h>

#include "db/odbc/odbc_text.h"

namespace sorrel::testing {
namespace {

struct RoundTrip {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(OdbcTextTest, TextsGoToUtf16AndBackUnchanged) {
  const RoundTrip cases[] = {
      {"empty", "", u""},
      {"ascii", "SELECT 1", u"SELECT 1"},
      {"umlauts", "Gr\xC3\xBC\xC3\x9F" "e \xC3\x84nderung", u"Gr\u00FC\u00DFe \u00C4nderung"},
      {"euro", "\xE2\x82\xAC 5", u"\u20AC 5"},
      {"outside the BMP", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const RoundTrip& c : cases) {
    EXPECT_EQ(db::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(db::Utf16ToUtf8(c.utf16), c.utf8) << c.name;
  }
}

TEST(OdbcTextTest, MalformedInputBecomesReplacementCharacters) {
  const std::u16string r = u"\uFFFD";
  EXPECT_EQ(db::Utf8ToUtf16("a\xC3"), u"a" + r);                  // cut off at the end
  EXPECT_EQ(db::Utf8ToUtf16("\xE2\x82"), r + r);                   // cut-off three-byte form
  EXPECT_EQ(db::Utf8ToUtf16("\xC0\xAF"), r + r);                   // overlong "/"
  EXPECT_EQ(db::Utf8ToUtf16("\xED\xA0\x80"), r + r + r);           // an encoded surrogate
  EXPECT_EQ(db::Utf8ToUtf16("\xF4\x90\x80\x80"), r + r + r + r);   // beyond U+10FFFF
  EXPECT_EQ(db::Utf8ToUtf16("\xFC" "x"), r + u"x");                // Latin-1 "ü" in UTF-8 text
  EXPECT_EQ(db::Utf16ToUtf8(u"\xD83D"), "\xEF\xBF\xBD");           // a lone high surrogate
  EXPECT_EQ(db::Utf16ToUtf8(u"\xDE00x"), "\xEF\xBF\xBDx");         // a lone low surrogate
}

TEST(OdbcTextTest, TheBytesOfTheTextCTypeHoldTheText) {
  const std::string text = "\xE2\x82\xAC \xF0\x9F\x98\x80";
  const std::string bytes = db::ToOdbcTextBytes(text);
  EXPECT_EQ(bytes.size(), db::kOdbcWide ? 4 * sizeof(char16_t) : text.size());
  EXPECT_EQ(db::FromOdbcTextBytes(bytes), text);
}

TEST(OdbcTextTest, PiecesOfUtf16NeverSplitASurrogatePair) {
  const auto bytes = [](const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  };
  const std::string pair_at_the_cut = bytes(u"ab\U0001F600cd");  // the pair is units 2 and 3
  EXPECT_EQ(db::Utf16PieceLength(pair_at_the_cut, 0, 6), 4u);  // would end after the high half
  EXPECT_EQ(db::Utf16PieceLength(pair_at_the_cut, 4, 6), 6u);  // the pair whole, then "c"
  EXPECT_EQ(db::Utf16PieceLength(pair_at_the_cut, 0, 8), 8u);  // ends after the pair
  EXPECT_EQ(db::Utf16PieceLength(bytes(u"a\U0001F600"), 2, 4), 4u);  // the pair ends the text
  EXPECT_EQ(db::Utf16PieceLength(pair_at_the_cut, 12, 6), 0u);  // nothing left
}

}  // namespace
}  // namespace sorrel::testing
