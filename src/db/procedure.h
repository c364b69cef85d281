// Parameters and outcome of a stored procedure call, shared by the connection, the
// backends and StoredProc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/result_set.h"
#include "db/value.h"

namespace sorrel::db {

// kBinary: raw bytes (varbinary); a server that types its parameters needs it even for NULL.
enum class ParamType { kText, kInt32, kTinyInt, kSmallInt, kFloat, kDecimal, kDateTime, kBinary };
enum class ParamDirection { kInput, kOutput, kInputOutput, kReturnValue };

struct ParamInfo {
  std::string name;  // "@DocID"; "@RETURN_VALUE" at position 0
  ParamType type = ParamType::kText;
  int size = 0;  // text length; 0 means no limit
  ParamDirection direction = ParamDirection::kInput;
  Value value;  // what is sent; NULL until set
};

struct ProcedureOutcome {
  int32_t return_value = 0;
  std::unique_ptr<ResultSet> result;   // set when a result was asked for and returned
  std::vector<Value> output_values;    // by position; only output parameters are meaningful
};

// Procedure names are stored with the ";1" group suffix and may carry a "dbo." prefix;
// backends compare names without either and without regard to case.
std::string BareProcedureName(std::string_view name);

// The parameter at position 0 of every procedure: "@RETURN_VALUE", a 32-bit integer.
ParamInfo ReturnValueParam();

// The value as the server receives it for a parameter of this type: integers for the integer
// types, automation dates for date-times, floats for float and decimal, text (cut to `size`
// characters when a size is given) for text, bytes for binary; NULL stays NULL and blobs stay
// bytes. A value
// that does not convert throws DatabaseError naming the parameter.
Value CoerceToParamType(const ParamInfo& param, const Value& value);

}  // namespace sorrel::db
