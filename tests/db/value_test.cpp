/*
 * Tests the database value type: how null and each stored kind (integer, float, text, date-time,
 * blob) read as text, as 32-bit and 64-bit integers, as floats and as automation dates, which
 * conversions throw ConversionError, and the helpers that encode, decode, parse and format dates.
 * Dates count days from 1899-12-30, with the time of day as a fraction, so 2015-02-04 is 42039 and
 * noon that day is 42039.5.
 */
#include "db/value.h"

#include <gtest/gtest.h>

#include "db/date_time.h"
#include "frame/automation_date.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// A null never throws: it reads as the neutral value of each kind.
TEST(ValueTest, NullReadsAsEmptyTextZeroAndDateZero) {
  const Value null;
  EXPECT_EQ(null.AsText(), "");
  EXPECT_EQ(null.AsInteger(), 0);
  EXPECT_EQ(null.AsFloat(), 0.0);
  EXPECT_EQ(null.AsDateTime(), 0.0);
}

// A date-time prints in ISO form with milliseconds: 0.378506 of a day is 32702.918 seconds, which
// is 09:05:02.918. A blob's text keeps its embedded NUL byte.
TEST(ValueTest, TextOfEachKind) {
  EXPECT_EQ(Value::Integer(-42).AsText(), "-42");
  EXPECT_EQ(Value::Float(1.5).AsText(), "1.5");
  EXPECT_EQ(Value::Float(3).AsText(), "3");
  EXPECT_EQ(Value::DateTime(42039.378506).AsText(), "2015-02-04 09:05:02.918");
  EXPECT_EQ(Value::Blob(std::string("a\0b", 3)).AsText(), std::string("a\0b", 3));
}

// One expected reading of a value as a 32-bit integer.
struct IntegerCase {
  Value value;
  int32_t expected;
};

// Text may carry blanks and a sign. Floats round half to even, so 2.5 gives 2 and 3.5 gives 4,
// while -1.6 gives -2.
TEST(ValueTest, IntegerConversions) {
  const IntegerCase cases[] = {
      {Value::Text(" 17 "), 17},  {Value::Text("-1"), -1},  {Value::Text("+5"), 5},
      {Value::Float(2.5), 2},     {Value::Float(3.5), 4},   {Value::Float(-1.6), -2},
      {Value::Integer(7), 7},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.AsInteger(), c.expected) << c.value.AsText();
}

// Decimal text such as "1.5" is refused as an integer, as is "- 1" with a blank after the sign and
// text beyond the 32-bit range.
TEST(ValueTest, TextThatIsNoNumberThrowsConversionError) {
  for (const char* text : {"abc", "", "12a", "1.5", "- 1", "99999999999"}) {
    EXPECT_THROW(Value::Text(text).AsInteger(), ConversionError) << text;
  }
  EXPECT_THROW(Value::Text("x").AsFloat(), ConversionError);
  EXPECT_THROW(Value::Text("2015-13-01").AsDateTime(), ConversionError);
  // 2^40 fits only 64 bits, so AsInteger throws while AsInt64 returns it unchanged.
  EXPECT_THROW(Value::Integer(int64_t{1} << 40).AsInteger(), ConversionError);
  EXPECT_EQ(Value::Integer(int64_t{1} << 40).AsInt64(), int64_t{1} << 40);
}

TEST(ValueTest, DateTextParsesToAutomationDate) {
  EXPECT_DOUBLE_EQ(Value::Text("1899-12-30").AsDateTime(), 0.0);
  EXPECT_DOUBLE_EQ(Value::Text("2015-02-04").AsDateTime(), 42039.0);
  EXPECT_DOUBLE_EQ(Value::Text("2015-02-04T12:00").AsDateTime(), 42039.5);
  // Before day 0 the whole days count back but the time still adds in the same direction: day -1
  // minus 0.25 gives -1.25.
  EXPECT_DOUBLE_EQ(Value::Text("1899-12-29 06:00:00").AsDateTime(), -1.25);
  // Going from text to date and back keeps the milliseconds.
  EXPECT_EQ(Value::DateTime(Value::Text("2015-02-04 09:05:03.007").AsDateTime()).AsText(),
            "2015-02-04 09:05:03.007");
}

// The cases cover a leap day, a date before day 0 and the year 1600, each with millisecond parts.
TEST(DateTimeTest, RoundTripsToTheMillisecond) {
  const LocalDateTime cases[] = {{2015, 2, 4, 9, 5, 3, 7},
                                 {2000, 2, 29, 23, 59, 59, 999},
                                 {1899, 12, 29, 6, 0, 0, 0},
                                 {1600, 1, 1, 0, 0, 0, 1}};
  for (const auto& when : cases) {
    EXPECT_EQ(DecodeAutomationDate(EncodeAutomationDate(when)), when) << FormatIsoDateTime(when);
    EXPECT_EQ(ParseIsoDateTime(FormatIsoDateTime(when)), when);
  }
  // 2015 is no leap year, and hour 24 is out of range, so both parses come back empty.
  EXPECT_FALSE(ParseIsoDateTime("2015-02-29"));
  EXPECT_FALSE(ParseIsoDateTime("2015-02-04 24:00"));
}

}  // namespace
}  // namespace sorrel::db
