/*
 * Builds Value objects of each kind and reads any of them as text, integer, floating point or
 * automation date. Each factory sets the kind and fills only the field that kind uses. Each reader
 * switches on the kind: text and blobs are parsed from their bytes, and floats and date-times are
 * rounded when read as integers. A failed parse or an out-of-range number throws ConversionError,
 * whose message quotes the text cut to 64 bytes. AsInteger narrows what AsInt64 returns.
 */
#include "db/value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "db/date_time.h"
#include "frame/automation_date.h"
#include "frame/error.h"
#include "frame/text_trim.h"

namespace sorrel::db {
namespace {

// The text as an error message shows it: long texts (blobs) cut.
std::string Shown(const std::string& text) {
  return text.size() <= 64 ? text : text.substr(0, 64) + "...";
}

std::string_view WithoutPlus(std::string_view text) {
  // std::from_chars accepts no leading plus, so one is dropped. "+-5" keeps its plus and fails,
  // and so does a lone "+".
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// The whole text (blanks around and a "+" allowed) as a number of type T, or ConversionError
// naming `kind`.
template <typename T>
T ParseNumber(const std::string& text, const char* kind) {
  // from_chars accepts no leading blanks, so the text is trimmed first, and it must consume every
  // remaining character. " +42 " reads as 42; "42x" stops at the x and throws.
  const std::string_view digits = WithoutPlus(TrimmedOfControls(text));
  T value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The empty check catches "" and text that is only blanks.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    throw ConversionError("'" + Shown(text) + "' is not a valid " + kind + " value");
  }
  return value;
}

int64_t ParseInteger(const std::string& text) { return ParseNumber<int64_t>(text, "integer"); }
double ParseFloat(const std::string& text) { return ParseNumber<double>(text, "floating point"); }

int64_t RoundToInteger(double value) {
  const double rounded = std::nearbyint(value);  // to even on ties, as the automation rules
  // The bounds are -2^63 and 2^63. The lower one is the smallest int64 itself; the upper one is
  // excluded because it is one past the largest. NaN fails both comparisons and is refused too.
  if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18)) {
    throw ConversionError("Floating point value out of the integer range");
  }
  return static_cast<int64_t>(rounded);
}

}  // namespace

Value Value::Text(std::string text) {
  Value v;
  v.kind_ = Kind::kText;
  v.bytes_ = std::move(text);
  return v;
}

Value Value::Integer(int64_t value) {
  Value v;
  v.kind_ = Kind::kInteger;
  v.integer_ = value;
  return v;
}

Value Value::Float(double value) {
  Value v;
  v.kind_ = Kind::kFloat;
  v.number_ = value;
  return v;
}

Value Value::DateTime(double automation_date) {
  Value v;
  v.kind_ = Kind::kDateTime;
  v.number_ = automation_date;
  return v;
}

Value Value::Blob(std::shared_ptr<BlobSource> source) {
  Value v;
  v.kind_ = Kind::kBlob;
  v.source_ = std::move(source);
  return v;
}

Value Value::Blob(std::string bytes) {
  Value v;
  v.kind_ = Kind::kBlob;
  v.bytes_ = std::move(bytes);
  return v;
}

std::string Value::AsText() const {
  switch (kind_) {
    case Kind::kNull:
      return std::string();
    case Kind::kInteger:
      return std::to_string(integer_);
    case Kind::kFloat: {
      char text[64];
      // Without a format, to_chars writes the shortest text that reads back as the same double, so
      // 0.1 gives "0.1"; 64 characters leave ample room.
      const auto result = std::to_chars(text, text + sizeof text, number_);
      return std::string(text, result.ptr);
    }
    case Kind::kDateTime:
      // 0.5 gives 1899-12-30 12:00, printed by FormatIsoDateTime.
      return FormatIsoDateTime(DecodeAutomationDate(number_));
    case Kind::kText:
    case Kind::kBlob:
      return bytes_;
  }
  return std::string();
}

int64_t Value::AsInt64() const {
  switch (kind_) {
    case Kind::kNull:
      return 0;
    case Kind::kInteger:
      return integer_;
    case Kind::kFloat:
    case Kind::kDateTime:
      // A date-time read as an integer becomes whole days: 1.75 gives 2.
      return RoundToInteger(number_);
    case Kind::kText:
    case Kind::kBlob:
      // "3.0" is not an integer here: from_chars stops at the dot and the text is refused.
      return ParseInteger(bytes_);
  }
  return 0;
}

int32_t Value::AsInteger() const {
  const int64_t value = AsInt64();
  // 3000000000 fits in 64 bits but not in 32, so it throws here.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw ConversionError(std::to_string(value) + " is not a valid 32-bit integer value");
  }
  return static_cast<int32_t>(value);
}

double Value::AsFloat() const {
  switch (kind_) {
    case Kind::kNull:
      return 0;
    case Kind::kInteger:
      return static_cast<double>(integer_);
    case Kind::kFloat:
    case Kind::kDateTime:
      return number_;
    case Kind::kText:
    case Kind::kBlob:
      return ParseFloat(bytes_);
  }
  return 0;
}

double Value::AsDateTime() const {
  switch (kind_) {
    case Kind::kNull:
      return 0;
    case Kind::kInteger:
      // An integer read as a date-time is a count of days: 1 is 1899-12-31.
      return static_cast<double>(integer_);
    case Kind::kFloat:
    case Kind::kDateTime:
      return number_;
    case Kind::kText:
    case Kind::kBlob: {
      const auto parsed = ParseIsoDateTime(bytes_);
      if (!parsed) throw ConversionError("'" + Shown(bytes_) + "' is not a valid date and time");
      return EncodeAutomationDate(*parsed);
    }
  }
  return 0;
}

}  // namespace sorrel::db
