/*
 * Tests the automation Variant: each kind's text, strict parsing of numbers and booleans from
 * text, and integer narrowing with round-half-to-even and range checks. It also covers
 * ConversionError's message and HRESULT, and LocalDateTime encoded as automation dates. An empty
 * Variant and Null both read as empty text. Only the empty one reads as 0 or False; Null refuses
 * both conversions.
 */
#include "frame/variant.h"

#include <gtest/gtest.h>

#include <limits>

#include "frame/automation_date.h"
#include "frame/error.h"

namespace sorrel {
namespace {

// Doubles print in shortest form, so 0.1 + 0.2 prints "0.3". Booleans print as True and False.
// Dates print day.month.year with the time, milliseconds dropped; midnight drops the time, and day
// 0 with a fraction prints the time alone.
TEST(VariantTest, AsTextFollowsTheAutomationRules) {
  const struct {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {Variant::Text("Grüße"), "Grüße"},
      {Variant::Int8(-5), "-5"},
      {Variant::Int16(300), "300"},
      {Variant::Int32(-2147483647 - 1), "-2147483648"},
      {Variant::Double(3), "3"},
      {Variant::Double(1.5), "1.5"},
      {Variant::Double(0.1 + 0.2), "0.3"},
      {Variant::Bool(true), "True"},
      {Variant::Bool(false), "False"},
      {Variant::Date(EncodeAutomationDate({2015, 2, 4, 9, 5, 3, 7})), "04.02.2015 09:05:03"},
      {Variant::Date(EncodeAutomationDate({2015, 2, 4, 0, 0, 0, 0})), "04.02.2015"},
      {Variant::Date(0.5), "12:00:00"},
  };
  for (const auto& c : cases) {
    // KindName labels the case that failed.
    EXPECT_EQ(c.value.AsText(), c.text) << Variant::KindName(c.value.type());
  }
}

// Blanks and a sign are allowed. Decimals, trailing characters, empty text, hex, a bare sign and
// 2147483648 (one past the 32-bit maximum) are refused.
TEST(VariantTest, NumbersFromTextAreStrict) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"42", true, 42},   {" -7 ", true, -7},   {"+3", true, 3},
      {"1.5", false, 0},  {"12a", false, 0},    {"", false, 0},
      {"0x10", false, 0}, {"2147483648", false, 0}, {"-", false, 0},
  };
  for (const auto& c : cases) {
    const Variant v = Variant::Text(c.text);
    if (c.ok) {
      EXPECT_EQ(v.AsInt32(), c.value) << c.text;
    } else {
      EXPECT_THROW(v.AsInt32(), ConversionError) << c.text;
    }
  }
  // An exponent and a leading dot are accepted.
  EXPECT_DOUBLE_EQ(Variant::Text(" 1.5e2 ").AsDouble(), 150);
  EXPECT_DOUBLE_EQ(Variant::Text("-.5").AsDouble(), -0.5);
  // Refused: a decimal comma, nan and inf, an unfinished exponent, a lone dot, hex floats and
  // trailing text.
  for (const char* bad : {"1,5", "nan", "inf", "1e", ".", "0x1p3", "1.5 x"}) {
    EXPECT_THROW(Variant::Text(bad).AsDouble(), ConversionError) << bad;
  }
}

TEST(VariantTest, IntegerConversionsOfOtherKinds) {
  EXPECT_EQ(Variant().AsInt32(), 0);
  EXPECT_THROW(Variant::Null().AsInt32(), ConversionError);
  // True converts to -1.
  EXPECT_EQ(Variant::Bool(true).AsInt32(), -1);
  // Round half to even, as the automation rules do.
  EXPECT_EQ(Variant::Double(2.5).AsInt32(), 2);
  EXPECT_EQ(Variant::Double(3.5).AsInt32(), 4);
  EXPECT_EQ(Variant::Double(-2.5).AsInt32(), -2);
  // 3e9 and NaN cannot be held by a 32-bit integer.
  EXPECT_THROW(Variant::Double(3e9).AsInt32(), ConversionError);
  EXPECT_THROW(Variant::Double(std::numeric_limits<double>::quiet_NaN()).AsInt32(), ConversionError);
  // AsInt8 takes exactly -128 to 127, from numbers and from text alike.
  EXPECT_EQ(Variant::Int32(127).AsInt8(), 127);
  EXPECT_EQ(Variant::Text("-128").AsInt8(), -128);
  EXPECT_THROW(Variant::Int32(128).AsInt8(), ConversionError);
}

TEST(VariantTest, BooleansAndDates) {
  // Words match in any case, and nonzero number text counts as true. Other words, such as "yes",
  // are refused.
  EXPECT_TRUE(Variant::Text("TRUE").AsBool());
  EXPECT_FALSE(Variant::Text("false").AsBool());
  EXPECT_TRUE(Variant::Text("2").AsBool());
  EXPECT_FALSE(Variant().AsBool());
  EXPECT_THROW(Variant::Text("yes").AsBool(), ConversionError);
  EXPECT_THROW(Variant::Null().AsBool(), ConversionError);

  // A number reads as a count of days.
  EXPECT_DOUBLE_EQ(Variant::Int32(2).AsDate(), 2);
  // Date text is refused, even in the form AsText prints.
  EXPECT_THROW(Variant::Text("04.02.2015").AsDate(), ConversionError);
}

TEST(VariantTest, ConversionErrorNamesBothKinds) {
  try {
    Variant::Text("abc").AsInt32();
    FAIL();
  } catch (const ConversionError& e) {
    // The message names the source kind and the target kind.
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Integer)");
    EXPECT_EQ(e.hresult(), kEUnexpected);
  }
}

TEST(AutomationDateTest, RoundTripsAndKnownValues) {
  EXPECT_DOUBLE_EQ(EncodeAutomationDate({1899, 12, 30, 0, 0, 0, 0}), 0);
  // 1900-01-01 is 2 days after day 0, plus 6/24 = 0.25, giving 2.25.
  EXPECT_DOUBLE_EQ(EncodeAutomationDate({1900, 1, 1, 6, 0, 0, 0}), 2.25);
  EXPECT_DOUBLE_EQ(EncodeAutomationDate({1899, 12, 29, 6, 0, 0, 0}), -1.25);
  // The samples run up to 9999 and keep a single millisecond through the round trip.
  const LocalDateTime samples[] = {
      {2015, 2, 4, 9, 5, 3, 7}, {2000, 2, 29, 23, 59, 59, 999}, {1899, 12, 28, 12, 0, 0, 0},
      {9999, 12, 31, 0, 0, 0, 1}};
  for (const LocalDateTime& t : samples) {
    EXPECT_EQ(DecodeAutomationDate(EncodeAutomationDate(t)), t) << t.year;
  }
}

}  // namespace
}  // namespace sorrel
