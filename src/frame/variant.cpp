/*
 * Builds Variants and converts between their kinds. Each factory sets the kind and stores the
 * payload in one alternative: the small integer kinds widen to int32_t and dates stay double, so
 * each group of kinds reads a single alternative. Text passes through strict local parsers, and
 * each failed conversion throws a ConversionError that names both kinds.
 */
#include "frame/variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "frame/automation_date.h"
#include "frame/error.h"
#include "frame/text_trim.h"

namespace sorrel {
namespace {

// The payload of each kind: text in std::string, every integer kind in int32_t, double and
// date in double, boolean in bool.

[[noreturn]] void ThrowCannotConvert(VarType from, VarType to) {
  // Example: converting Null to Int32 throws "Could not convert variant of type (Null) into type
  // (Integer)".
  throw ConversionError(std::string("Could not convert variant of type (") +
                        Variant::KindName(from) + ") into type (" + Variant::KindName(to) + ")");
}

[[noreturn]] void ThrowOverflow(VarType from, VarType to) {
  // Used when the input parsed but its value does not fit the target, e.g. the text "3000000000"
  // converted to Int32.
  throw ConversionError(std::string("Overflow while converting variant of type (") +
                        Variant::KindName(from) + ") into type (" + Variant::KindName(to) + ")");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Optional blanks, optional sign, digits, optional blanks; false when not of that form or
// outside 64 bits.
bool ParseInteger(std::string_view text, int64_t& out) {
  // Only blanks and tabs are trimmed, so text with a line end around its digits fails.
  text = TrimmedOfBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Every byte after the sign must be a digit, so a second sign or an inner blank ("1 2") fails.
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // A magnitude beyond uint64_t, such as "99999999999999999999", sets ec and fails here.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // Magnitudes above 9223372036854775807 fail with either sign, so the accepted range is
  // symmetric.
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
  out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// Optional sign, digits with an optional "." fraction (at least one digit in all), optional
// exponent. No hexadecimal, no inf or nan.
bool ParseNumber(std::string_view text, double& out) {
  text = TrimmedOfBlanks(text);
  // A leading "+" is dropped because from_chars does not accept it; a "-" is left for from_chars
  // to read.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass and a lone "." fails.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Anything left over, such as the "x" of "0x1A", fails the text; this scan also rules out "inf"
  // and "nan".
  if (i != text.size()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Out-of-range results such as "1e400" fail instead of giving infinity.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Up to 15 significant digits, trailing zeros dropped: "3", "1.5", "0.3", "1E+20".
std::string DoubleText(double value) {
  char buffer[64];
  // General format at precision 15 keeps at most 15 significant digits and drops trailing zeros:
  // 0.1 + 0.2 gives "0.3", and 1e20 gives "1e+20" before the marker is upper-cased.
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string DateText(double date) {
  const LocalDateTime t = DecodeAutomationDate(date);
  char buffer[48];
  // The whole-day part decides the form: 0.25 has no day and shows only its time, and 2.0 has no
  // time and shows only its date.
  const bool has_day = std::trunc(date) != 0;
  const bool has_time = t.hour != 0 || t.minute != 0 || t.second != 0;
  if (!has_day) {
    std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d", t.hour, t.minute, t.second);
  } else if (!has_time) {
    std::snprintf(buffer, sizeof(buffer), "%02d.%02d.%04d", t.day, t.month, t.year);
  } else {
    std::snprintf(buffer, sizeof(buffer), "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
  }
  return buffer;
}

}  // namespace

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::kNull;
  return v;
}

Variant Variant::Text(std::string text) {
  Variant v;
  v.type_ = VarType::kText;
  v.value_ = std::move(text);
  return v;
}

Variant Variant::Int8(int8_t value) {
  // Int8 and Int16 share Int32's int32_t payload and differ only in the kind.
  Variant v = Int32(value);
  v.type_ = VarType::kInt8;
  return v;
}

Variant Variant::Int16(int16_t value) {
  Variant v = Int32(value);
  v.type_ = VarType::kInt16;
  return v;
}

Variant Variant::Int32(int32_t value) {
  Variant v;
  v.type_ = VarType::kInt32;
  v.value_ = value;
  return v;
}

Variant Variant::Double(double value) {
  Variant v;
  v.type_ = VarType::kDouble;
  v.value_ = value;
  return v;
}

Variant Variant::Bool(bool value) {
  Variant v;
  v.type_ = VarType::kBool;
  v.value_ = value;
  return v;
}

Variant Variant::Date(double automation_date) {
  Variant v = Double(automation_date);
  v.type_ = VarType::kDate;
  return v;
}

std::string Variant::AsText() const {
  switch (type_) {
    case VarType::kEmpty:
    case VarType::kNull:
      return "";
    case VarType::kText:
      return std::get<std::string>(value_);
    case VarType::kInt8:
    case VarType::kInt16:
    case VarType::kInt32:
      return std::to_string(std::get<int32_t>(value_));
    case VarType::kDouble:
      return DoubleText(std::get<double>(value_));
    case VarType::kBool:
      return std::get<bool>(value_) ? "True" : "False";
    case VarType::kDate:
      return DateText(std::get<double>(value_));
  }
  return "";
}

int32_t Variant::AsInt32() const {
  switch (type_) {
    case VarType::kEmpty:
      return 0;
    case VarType::kText: {
      int64_t value = 0;
      // Text is parsed to 64 bits first, so a well-formed but too large number reports overflow
      // rather than a failed conversion: "3000000000" overflows, while "3e9" cannot convert.
      if (!ParseInteger(std::get<std::string>(value_), value)) {
        ThrowCannotConvert(type_, VarType::kInt32);
      }
      if (value < std::numeric_limits<int32_t>::min() ||
          value > std::numeric_limits<int32_t>::max()) {
        ThrowOverflow(type_, VarType::kInt32);
      }
      return static_cast<int32_t>(value);
    }
    case VarType::kInt8:
    case VarType::kInt16:
    case VarType::kInt32:
      return std::get<int32_t>(value_);
    case VarType::kDouble:
    case VarType::kDate: {
      // Banker's rounding, as the automation rules round.
      const double rounded = std::nearbyint(std::get<double>(value_));
      // The in-range test is negated so that NaN, which fails every comparison, also counts as an
      // overflow.
      if (!(rounded >= std::numeric_limits<int32_t>::min() &&
            rounded <= std::numeric_limits<int32_t>::max())) {
        ThrowOverflow(type_, VarType::kInt32);
      }
      return static_cast<int32_t>(rounded);
    }
    case VarType::kBool:
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::kNull:
      break;
  }
  ThrowCannotConvert(type_, VarType::kInt32);
}

int8_t Variant::AsInt8() const {
  // Goes through AsInt32 for the same parsing and rounding, then checks -128..127: 200 overflows
  // into ShortInt, while bad text still reports Integer as its target.
  const int32_t value = AsInt32();
  if (value < std::numeric_limits<int8_t>::min() || value > std::numeric_limits<int8_t>::max()) {
    ThrowOverflow(type_, VarType::kInt8);
  }
  return static_cast<int8_t>(value);
}

double Variant::AsDouble() const {
  switch (type_) {
    case VarType::kEmpty:
      return 0;
    case VarType::kText: {
      double value = 0;
      if (!ParseNumber(std::get<std::string>(value_), value)) {
        ThrowCannotConvert(type_, VarType::kDouble);
      }
      return value;
    }
    case VarType::kInt8:
    case VarType::kInt16:
    case VarType::kInt32:
      return std::get<int32_t>(value_);
    case VarType::kDouble:
    case VarType::kDate:
      return std::get<double>(value_);
    case VarType::kBool:
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::kNull:
      break;
  }
  ThrowCannotConvert(type_, VarType::kDouble);
}

bool Variant::AsBool() const {
  if (type_ == VarType::kBool) return std::get<bool>(value_);
  if (type_ == VarType::kText) {
    // Blanks and tabs around the word are ignored, so " TRUE " is true.
    const std::string_view text = TrimmedOfBlanks(std::get<std::string>(value_));
    const auto equals_ignoring_case = [&](std::string_view word) {
      if (text.size() != word.size()) return false;
      for (size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
      }
      return true;
    };
    if (equals_ignoring_case("true")) return true;
    if (equals_ignoring_case("false")) return false;
    double value = 0;
    // Any number counts: "0.0" is false, "-1" and "2.5" are true, and other words fail.
    if (!ParseNumber(text, value)) ThrowCannotConvert(type_, VarType::kBool);
    return value != 0;
  }
  if (type_ == VarType::kNull) ThrowCannotConvert(type_, VarType::kBool);
  // Empty, integers, doubles and dates go through AsDouble, so an empty variant is false.
  return AsDouble() != 0;
}

double Variant::AsDate() const {
  // Text is refused even when it holds a number; empty gives the date 0.
  if (type_ == VarType::kText || type_ == VarType::kNull) {
    ThrowCannotConvert(type_, VarType::kDate);
  }
  return AsDouble();
}

const char* Variant::KindName(VarType type) {
  switch (type) {
    case VarType::kEmpty: return "Empty";
    case VarType::kNull: return "Null";
    case VarType::kText: return "String";
    case VarType::kInt8: return "ShortInt";
    case VarType::kInt16: return "SmallInt";
    case VarType::kInt32: return "Integer";
    case VarType::kDouble: return "Double";
    case VarType::kBool: return "Boolean";
    case VarType::kDate: return "Date";
  }
  return "Unknown";
}

}  // namespace sorrel
