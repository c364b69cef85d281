#include "host/json_variant.h"

#include <cstdio>
#include <limits>

#include "frame/automation_date.h"

namespace sorrel::host {
namespace {

using nlohmann::json;

// Reads `width` digits at `pos`; false when any is not a digit.
bool Digits(const std::string& text, size_t pos, size_t width, int& out) {
  out = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// "yyyy-mm-dd", optionally followed by "T" or a blank and "hh:nn", ":ss", ".zzz".
Variant DateFromText(const std::string& text) {
  LocalDateTime t{};
  const size_t n = text.size();
  bool ok = (n == 10 || n == 16 || n == 19 || n == 23) && Digits(text, 0, 4, t.year) &&
            text[4] == '-' && Digits(text, 5, 2, t.month) && text[7] == '-' &&
            Digits(text, 8, 2, t.day);
  if (ok && n >= 16) {
    ok = (text[10] == 'T' || text[10] == ' ') && Digits(text, 11, 2, t.hour) && text[13] == ':' &&
         Digits(text, 14, 2, t.minute);
  }
  if (ok && n >= 19) ok = text[16] == ':' && Digits(text, 17, 2, t.second);
  if (ok && n == 23) ok = text[19] == '.' && Digits(text, 20, 3, t.millisecond);
  ok = ok && InRange(t.month, 1, 12) && InRange(t.day, 1, 31) && InRange(t.hour, 0, 23) &&
       InRange(t.minute, 0, 59) && InRange(t.second, 0, 59);
  if (!ok) throw RequestError("not a date: \"" + text + "\" (use yyyy-mm-ddThh:nn:ss.zzz)");
  return Variant::Date(EncodeAutomationDate(t));
}

std::string DateText(double date) {
  const LocalDateTime t = DecodeAutomationDate(date);
  char text[48];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

Variant IntegerFromJson(const json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<uint64_t>();
    if (n <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      return Variant::Int32(static_cast<int32_t>(n));
    }
    return Variant::Double(static_cast<double>(n));
  }
  const auto n = value.get<int64_t>();
  if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
    return Variant::Int32(static_cast<int32_t>(n));
  }
  return Variant::Double(static_cast<double>(n));
}

}  // namespace

Variant VariantFromJson(const json& value) {
  switch (value.type()) {
    case json::value_t::string: return Variant::Text(value.get<std::string>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return IntegerFromJson(value);
    case json::value_t::number_float: return Variant::Double(value.get<double>());
    case json::value_t::boolean: return Variant::Bool(value.get<bool>());
    case json::value_t::null: return Variant::Null();
    case json::value_t::object:
      if (value.size() == 1 && value.contains("date") && value["date"].is_string()) {
        return DateFromText(value["date"].get<std::string>());
      }
      if (value.size() == 1 && value.contains("empty") && value["empty"] == true) {
        return Variant();
      }
      break;
    default:
      break;
  }
  throw RequestError("not a value of the protocol: " + value.dump());
}

json TypedJson(const Variant& value) {
  switch (value.type()) {
    case VarType::kEmpty: return {{"vt", "empty"}};
    case VarType::kNull: return {{"value", nullptr}, {"vt", "null"}};
    case VarType::kText: return {{"value", value.AsText()}, {"vt", "text"}};
    case VarType::kInt8:
    case VarType::kInt16:
    case VarType::kInt32: return {{"value", value.AsInt32()}, {"vt", "int"}};
    case VarType::kDouble: return {{"value", value.AsDouble()}, {"vt", "double"}};
    case VarType::kBool: return {{"value", value.AsBool()}, {"vt", "bool"}};
    case VarType::kDate: return {{"value", DateText(value.AsDate())}, {"vt", "date"}};
  }
  return {{"vt", "empty"}};
}

}  // namespace sorrel::host
