// Variant: the automation value every member argument and result travels in.
//
// Kinds: empty, null, text, 8/16/32-bit signed integer, double, boolean, date (an automation
// date: days since 1899-12-30 as a double). Text is UTF-8 inside the process.
//
// Conversions follow the automation rules:
//   - AsText: empty and null give ""; integers their decimal digits; doubles their shortest
//     decimal form ("1.5", "3"); booleans "True"/"False"; dates "dd.mm.yyyy hh:nn:ss"
//     (time part left out when it is midnight, date part when the day is 0).
//   - AsInt32 / AsDouble: text converts strictly (optional blanks around, optional sign,
//     digits; AsDouble also a fraction and exponent with "."); empty gives 0; null fails;
//     booleans give -1 / 0; a double converts to int32 by rounding half to even and fails
//     when out of range.
//   - AsBool: numbers are true when not 0; text "true"/"false" (any case) or a number.
// A failed conversion throws ConversionError, which fails the call at the boundary.
//
// Value type; not thread-safe beyond the usual for values.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace sorrel {

enum class VarType { kEmpty, kNull, kText, kInt8, kInt16, kInt32, kDouble, kBool, kDate };

class Variant {
 public:
  Variant() = default;  // empty
  static Variant Empty() { return Variant(); }
  static Variant Null();
  static Variant Text(std::string text);
  static Variant Int8(int8_t value);
  static Variant Int16(int16_t value);
  static Variant Int32(int32_t value);
  static Variant Double(double value);
  static Variant Bool(bool value);
  static Variant Date(double automation_date);

  VarType type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::kEmpty; }
  bool IsNull() const { return type_ == VarType::kNull; }

  std::string AsText() const;
  int32_t AsInt32() const;
  int8_t AsInt8() const;  // AsInt32, then range-checked
  double AsDouble() const;
  bool AsBool() const;
  double AsDate() const;  // dates and numbers as they are; text fails

  // The automation name of the kind, for messages: "Empty", "Null", "String", "ShortInt",
  // "SmallInt", "Integer", "Double", "Boolean", "Date".
  static const char* KindName(VarType type);

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  VarType type_ = VarType::kEmpty;
  std::variant<std::monostate, std::string, int32_t, double, bool> value_;
};

}  // namespace sorrel
