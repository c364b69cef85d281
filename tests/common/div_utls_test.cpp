/*
 * Checks the identifier and text helpers. TimeStampIdSource turns a LocalDateTime into 17 digits
 * and never issues a value at or below its last one, and NewTimeStampID keeps that order across
 * Env objects. The string helpers count characters rather than UTF-8 bytes and cut or convert text
 * through Windows-1252, and StrToInt is strict about format.
 */
#include "common/div_utls.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/env.h"
#include "frame/error.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

// The fields run year, month, day, hour, minute, second and millisecond, and they appear
// zero-padded with no separators as 2015 02 04 09 05 03 007.
const LocalDateTime kSample{2015, 2, 4, 9, 5, 3, 7};

TEST(TimeStampIdTest, DigitsOfTheLocalTime) {
  TimeStampIdSource source;
  EXPECT_EQ(source.Next(kSample), "20150204090503007");
}

// A repeated time does not repeat the identifier: each call adds one millisecond to the last value
// issued, giving 007, then 008, then 009.
TEST(TimeStampIdTest, SameMillisecondGivesTheNextOne) {
  TimeStampIdSource source;
  EXPECT_EQ(source.Next(kSample), "20150204090503007");
  EXPECT_EQ(source.Next(kSample), "20150204090503008");
  EXPECT_EQ(source.Next(kSample), "20150204090503009");
}

TEST(TimeStampIdTest, ClockGoingBackKeepsIncreasingAcrossDayAndYearEnds) {
  TimeStampIdSource source;
  EXPECT_EQ(source.Next({2015, 12, 31, 23, 59, 59, 999}), "20151231235959999");
  // The clock is set back an hour: identifiers go on from the last one issued.
  EXPECT_EQ(source.Next({2015, 12, 31, 22, 59, 59, 999}), "20160101000000000");
  // 23:00:00.000 still lies before the last value issued, 2016-01-01 00:00:00.000, so the source
  // again steps one millisecond past that value.
  EXPECT_EQ(source.Next({2015, 12, 31, 23, 0, 0, 0}), "20160101000000001");
  // Once the clock has passed the last one, its own value is used again.
  EXPECT_EQ(source.Next({2016, 1, 1, 0, 0, 5, 0}), "20160101000005000");
}

// Both FakeEnvs read the same clock value, so the three identifiers rise only because the last one
// is kept for the whole process. The empty sleeps list shows that no wait for the clock is used.
TEST(TimeStampIdTest, ProcessWideIdsNeverRepeatAndDoNotPause) {
  testing::TempDir dir;
  testing::FakeEnv env(dir.path(), dir.path());
  testing::FakeEnv other(dir.path(), dir.path());  // A second object's Env, same clock value.
  const std::string first = NewTimeStampID(env);
  const std::string second = NewTimeStampID(other);
  const std::string third = NewTimeStampID(env);
  EXPECT_EQ(first.size(), kIdLength);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_TRUE(env.sleeps().empty());
}

// IsValidID accepts exactly 17 characters of any kind, so 16 or 18 digits and the empty string
// fail.
TEST(IsValidIdTest, CountsCharacters) {
  EXPECT_TRUE(IsValidID("20150204090503007"));
  EXPECT_TRUE(IsValidID("abcdefghijklmnopq"));
  EXPECT_TRUE(IsValidID("abcdefghijklmnopä"));  // 17 characters, 18 bytes.
  EXPECT_FALSE(IsValidID("2015020409050300"));
  EXPECT_FALSE(IsValidID("201502040905030071"));
  EXPECT_FALSE(IsValidID(""));
}

TEST(CopyLeftTest, CharactersNotBytes) {
  struct Case {
    const char* text;
    int64_t count;
    const char* expected;
  };
  // A count of zero or below gives an empty result, a count past the end gives the whole text, and
  // a multi-byte character such as € is taken whole.
  const Case cases[] = {
      {"Müller", 2, "Mü"}, {"Müller", 10, "Müller"}, {"Müller", 0, ""},
      {"Müller", -3, ""},  {"", 4, ""},              {"€uro", 1, "€"},
  };
  for (const Case& c : cases) EXPECT_EQ(CopyLeft(c.text, c.count), c.expected) << c.text << c.count;
}

TEST(ReplaceFirstTest, AbsentPlaceholderLeavesLongTextUnchanged) {
  const std::string text(1000, 'a');
  EXPECT_EQ(ReplaceFirst(text, "%x", "value"), text);
  EXPECT_EQ(ReplaceFirst("Zeichen ∑ bleibt", "%x", "v"), "Zeichen ∑ bleibt");
}

TEST(ReplaceFirstTest, PartsAreCutTo255CharactersAndTheValueIsNot) {
  const std::string before(300, 'b');
  const std::string after(256, 'c');
  const std::string value(400, 'v');
  // The 300 characters before the placeholder and the 256 after it are each cut to 255, while the
  // 400-character value goes in whole.
  EXPECT_EQ(ReplaceFirst(before + "%x" + after, "%x", value),
            std::string(255, 'b') + value + std::string(255, 'c'));
  EXPECT_EQ(ReplaceFirst(std::string(255, 'b') + "%x", "%x", "v"), std::string(255, 'b') + "v");
}

TEST(ReplaceFirstTest, CutCountsWindows1252CharactersNotUtf8Bytes) {
  const std::string umlauts = std::string(254, 'a') + "äö";  // 256 characters, 258 bytes.
  // The 256 characters are cut to 255 by dropping the last one, ö, so the part before the
  // placeholder keeps its start.
  EXPECT_EQ(ReplaceFirst(umlauts + "%x", "%x", ""), std::string(254, 'a') + "ä");
}

TEST(ReplaceFirstTest, OnlyTheFirstOccurrence) {
  EXPECT_EQ(ReplaceFirst("%x hat %x gelesen", "%x", "Anna"), "Anna hat %x gelesen");
  EXPECT_EQ(ReplaceFirst("%X and %x", "%x", "v"), "%X and v");
}

TEST(ReplaceFirstTest, PartsLoseWhatWindows1252CannotHoldValueKeepsIt) {
  // ∑ and Ω in the surrounding text become '?' because Windows-1252 lacks them, € survives because
  // it has it, and the inserted Ω is left alone.
  EXPECT_EQ(ReplaceFirst("Größe ∑ %x € Ω", "%x", "Ω"), "Größe ? Ω € ?");
}

TEST(TextAfterBeforeTest, Separators) {
  EXPECT_EQ(TextAfter("key::value", "::"), ":value");
  EXPECT_EQ(TextAfter("key:value:x", ":"), "value:x");
  EXPECT_EQ(TextAfter("keyvalue", ":"), "");
  EXPECT_EQ(TextAfter("Größe€rest", "€"), "rest");
  EXPECT_EQ(TextBefore("key::value", "::"), "key");
  EXPECT_EQ(TextBefore("key:value:x", ":"), "key");
  EXPECT_EQ(TextBefore("keyvalue", ":"), "");
  EXPECT_EQ(TextBefore(":value", ":"), "");
}

TEST(TrimTest, BlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(" ä "), "ä");
}

TEST(StrToIntTest, StrictConversion) {
  struct Case {
    const char* text;
    std::optional<int32_t> expected;
  };
  // Leading blanks, a sign and the prefixes 0x, $ and x are accepted, while a trailing blank, a
  // fraction or a bare prefix fails. 0xFFFFFFFF wraps to -1, but decimal 2147483648 is out of
  // range.
  const Case cases[] = {
      {"42", 42},          {"-17", -17},          {"+5", 5},
      {"  7", 7},          {"0x1F", 31},          {"$ff", 255},
      {"x10", 16},         {"0xFFFFFFFF", -1},    {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},                 {"2147483648", std::nullopt},
      {"", std::nullopt},  {"yes", std::nullopt}, {"7 ", std::nullopt},
      {"1.5", std::nullopt}, {"0x", std::nullopt}, {"-", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TryStrToInt(c.text), c.expected) << c.text;
  // StrToInt throws ConversionError where TryStrToInt gives no value.
  EXPECT_THROW(StrToInt("abc"), ConversionError);
  EXPECT_EQ(StrToInt("12"), 12);
}

}  // namespace
}  // namespace sorrel
