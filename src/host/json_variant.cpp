/*
 * Converts between the host protocol's JSON values and automation Variants, in both directions.
 * VariantFromJson turns each request value into a Variant, using IntegerFromJson for integers and
 * DateFromText for the one-key date object. Any other shape throws RequestError. TypedJson turns a
 * result Variant into a {"value", "vt"} object, writing dates through DateText. The functions keep
 * no state.
 */
#include "host/json_variant.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "db/date_time.h"
#include "frame/automation_date.h"

namespace sorrel::host {
namespace {

using nlohmann::json;

// Any text that ParseIsoDateTime rejects becomes a RequestError quoting that text, so the request
// is refused for its form rather than stored as a wrong date.
Variant DateFromText(const std::string& text) {
  const std::optional<LocalDateTime> t = db::ParseIsoDateTime(text);
  if (!t) throw RequestError("not a date: \"" + text + "\" (use yyyy-mm-ddThh:nn:ss.zzz)");
  return Variant::Date(EncodeAutomationDate(*t));
}

// Decodes the automation date into calendar fields, then prints it at fixed width with
// milliseconds always present, e.g. 2024-03-05T09:07:00.000.
std::string DateText(double date) {
  const LocalDateTime t = DecodeAutomationDate(date);
  char text[48];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

// Values that fit in 32 bits become Int32, and anything larger becomes Double. For example,
// 3000000000 (unsigned) becomes Double 3e9, and -2147483649 becomes Double, while -5 stays Int32.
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
      // The date and empty forms match only objects with exactly that one key, so {"date": "...",
      // "x": 1} or {"empty": false} falls through to the RequestError below.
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
    // Int8 and Int16 are widened through AsInt32 and reported under the same "int" tag as Int32.
    case VarType::kInt32: return {{"value", value.AsInt32()}, {"vt", "int"}};
    case VarType::kDouble: return {{"value", value.AsDouble()}, {"vt", "double"}};
    case VarType::kBool: return {{"value", value.AsBool()}, {"vt", "bool"}};
    case VarType::kDate: return {{"value", DateText(value.AsDate())}, {"vt", "date"}};
  }
  return {{"vt", "empty"}};
}

}  // namespace sorrel::host
