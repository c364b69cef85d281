/*
 * Turns a procedure's name and parameter list into the ODBC call escape text and into
 * SQLBindParameter's arguments for each parameter, without calling the driver. PlanBinding chooses
 * by value kind and declared type: binary and text go through PlanVariableLength, which sizes them
 * and decides whether they go in pieces; every other type takes a fixed binding from FixedSizeOf.
 */
#include "db/odbc/odbc_call.h"

#include <algorithm>

#include "frame/ascii_case.h"

namespace sorrel::db {
namespace {

// A return value comes back from the driver the way an output parameter does, so both bind as
// SQL_PARAM_OUTPUT.
SQLSMALLINT IoType(ParamDirection direction) {
  switch (direction) {
    case ParamDirection::kInput: return SQL_PARAM_INPUT;
    case ParamDirection::kOutput:
    case ParamDirection::kReturnValue: return SQL_PARAM_OUTPUT;
    case ParamDirection::kInputOutput: return SQL_PARAM_INPUT_OUTPUT;
  }
  // Reached only by a value outside the enumeration; such a parameter binds as input.
  return SQL_PARAM_INPUT;
}

// The binding of the types of a fixed size: integers go as 64-bit integers, floats and decimals
// as doubles, date-times as ODBC timestamps to the millisecond.
struct FixedSize {
  SQLSMALLINT c_type;
  SQLSMALLINT sql_type;
  SQLULEN column_size;
  SQLSMALLINT decimal_digits;
};

const FixedSize& FixedSizeOf(ParamType type) {
  static const FixedSize kInteger{SQL_C_SBIGINT, SQL_INTEGER, 10, 0};
  static const FixedSize kTinyInt{SQL_C_SBIGINT, SQL_TINYINT, 3, 0};
  static const FixedSize kSmallInt{SQL_C_SBIGINT, SQL_SMALLINT, 5, 0};
  static const FixedSize kDouble{SQL_C_DOUBLE, SQL_DOUBLE, 15, 0};
  static const FixedSize kTimestamp{SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3};  // "yyyy-mm-dd hh:nn:ss.zzz"
  switch (type) {
    case ParamType::kTinyInt: return kTinyInt;
    case ParamType::kSmallInt: return kSmallInt;
    case ParamType::kFloat:
    case ParamType::kDecimal: return kDouble;
    case ParamType::kDateTime: return kTimestamp;
    // kInt32 and every type not listed above bind as SQL_INTEGER, with the value held in a 64-bit
    // C integer.
    default: return kInteger;
  }
}

// Text and blob values: sized by the larger of the declared size and the value, long types
// and pieces beyond the threshold.
void PlanVariableLength(const ParamInfo& param, bool binary, ParameterBinding& binding) {
  const size_t length = param.value.ByteSize();
  // A negative declared size counts as 0, and the size is at least 1. For example, a declared size
  // of 50 with a 9000-byte binary value gives 9000, which passes kLongDataThreshold and binds as
  // SQL_LONGVARBINARY.
  const size_t size = std::max<size_t>({static_cast<size_t>(std::max(param.size, 0)), length, 1});
  // A value held by a source has no bytes to point at: it always goes in pieces.
  const size_t threshold = binary ? kLongDataThreshold : kLongTextThreshold;
  const bool long_data = size > threshold || param.value.source() != nullptr;
  binding.c_type = binary ? SQL_C_BINARY : kOdbcTextCType;
  if (binary) {
    binding.sql_type = long_data ? SQL_LONGVARBINARY : SQL_VARBINARY;
  } else {
    binding.sql_type = OdbcTextSqlType(long_data);
  }
  binding.column_size = size;
  // Only input values are sent in pieces; a long output or in-out value keeps the long SQL type
  // and its size but is not marked data at execution.
  binding.data_at_exec = long_data && binding.io_type == SQL_PARAM_INPUT;
}

}  // namespace

std::string OdbcProcedureName(std::string_view procedure) {
  // The prefix matches in any case and keeps the case it was given, so "DBO.uspX;1" gives "DBO."
  // followed by what BareProcedureName returns.
  const bool with_schema = procedure.size() >= 4 && EqualsIgnoringCase(procedure.substr(0, 4), "dbo.");
  return (with_schema ? std::string(procedure.substr(0, 4)) : std::string()) +
         BareProcedureName(procedure);
}

std::string OdbcCallText(std::string_view procedure, size_t argument_count, bool with_return_value) {
  std::string text = (with_return_value ? "{? = call " : "{call ") + OdbcProcedureName(procedure);
  // With no arguments there are no parentheses at all; three arguments give "(?,?,?)".
  if (argument_count > 0) {
    text += '(';
    for (size_t i = 0; i < argument_count; ++i) text += i == 0 ? "?" : ",?";
    text += ')';
  }
  return text + '}';
}

ParameterBinding PlanBinding(const ParamInfo& param) {
  ParameterBinding binding;
  binding.io_type = IoType(param.direction);
  // The value's kind is checked before the declared type, so a blob value binds as binary even
  // when the parameter is declared as text.
  if (param.value.kind() == Value::Kind::kBlob || param.type == ParamType::kBinary) {
    PlanVariableLength(param, true, binding);
    return binding;
  }
  if (param.type == ParamType::kText) {
    PlanVariableLength(param, false, binding);
    return binding;
  }
  const FixedSize& fixed = FixedSizeOf(param.type);
  binding.c_type = fixed.c_type;
  binding.sql_type = fixed.sql_type;
  binding.column_size = fixed.column_size;
  binding.decimal_digits = fixed.decimal_digits;
  return binding;
}

ParamType ParamTypeOfSqlType(SQLSMALLINT data_type) {
  switch (data_type) {
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_BIT:
      return ParamType::kInt32;
    case SQL_TINYINT: return ParamType::kTinyInt;
    case SQL_SMALLINT: return ParamType::kSmallInt;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ParamType::kFloat;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return ParamType::kDecimal;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATETIME:
    case SQL_TIMESTAMP:
      return ParamType::kDateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ParamType::kBinary;
    // Character types and any code not listed above map to text.
    default:
      return ParamType::kText;
  }
}


}  // namespace sorrel::db
