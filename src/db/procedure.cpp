/*
 * Helpers for procedure parameters: a stored procedure name cut to its bare form, the return-value
 * parameter, and a caller's value converted to the declared parameter type, with text cut by
 * characters rather than bytes.
 */
#include "db/procedure.h"

#include "frame/ascii_case.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// The first `count` characters of UTF-8 text (continuation bytes do not count).
std::string CutToCharacters(const std::string& text, int count) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A byte counts as a character only when it is not a 10xxxxxx continuation byte; for "héllo"
    // and count 2 the cut falls at the "l", giving "hé".
    if ((byte & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace

std::string BareProcedureName(std::string_view name) {
  // "DBO.uspEventLog;1" becomes "uspEventLog"; the case of the rest is kept, and callers compare
  // ignoring it.
  if (name.size() >= 4 && EqualsIgnoringCase(name.substr(0, 4), "dbo.")) name.remove_prefix(4);
  const size_t semicolon = name.find(';');
  if (semicolon != std::string_view::npos) name = name.substr(0, semicolon);
  return std::string(name);
}

ParamInfo ReturnValueParam() {
  return ParamInfo{"@RETURN_VALUE", ParamType::kInt32, 0, ParamDirection::kReturnValue, Value()};
}

Value CoerceToParamType(const ParamInfo& param, const Value& value) {
  if (value.IsNull()) return value;
  try {
    switch (param.type) {
      case ParamType::kInt32:
      case ParamType::kTinyInt:
      case ParamType::kSmallInt:
        return Value::Integer(value.AsInteger());
      case ParamType::kFloat:
      case ParamType::kDecimal:
        return Value::Float(value.AsFloat());
      case ParamType::kDateTime:
        return Value::DateTime(value.AsDateTime());
      case ParamType::kBinary:
        return value.kind() == Value::Kind::kBlob ? value : Value::Blob(value.AsText());
      case ParamType::kText:
        if (value.kind() == Value::Kind::kBlob) return value;
        if (param.size > 0) return Value::Text(CutToCharacters(value.AsText(), param.size));
        return Value::Text(value.AsText());
    }
  } catch (const Error& e) {
    throw DatabaseError("Error converting the value of parameter " + param.name + ": " + e.what());
  }
  return value;
}

}  // namespace sorrel::db
