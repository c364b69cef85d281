/*
 * Reads a stored procedure's parameter list through SQLProcedureColumns. The name is reduced to
 * its bare form, lower-cased when asked, and escaped for the catalog's search pattern. Rows naming
 * other procedures are skipped, and each input, input-output or output row becomes a ParamInfo.
 * Position 0 always holds the return-value entry, and has_return_value records whether the server
 * actually reported one.
 */
#include "db/odbc/odbc_procedure_columns.h"

#include <optional>

#include "db/odbc/odbc_call.h"
#include "db/odbc/odbc_result_reader.h"
#include "db/odbc/odbc_text_calls.h"
#include "frame/ascii_case.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// Columns of SQLProcedureColumns' result (0-based).
constexpr size_t kProcedureName = 2;
// These indexes follow the fixed layout of the SQLProcedureColumns result: COLUMN_NAME,
// COLUMN_TYPE, DATA_TYPE and COLUMN_SIZE.
constexpr size_t kColumnName = 3;
constexpr size_t kColumnType = 4;
constexpr size_t kDataType = 5;
constexpr size_t kColumnSize = 7;

// The largest size of a text parameter that values are cut to.
constexpr int64_t kLargestTextSize = 8000;

// The catalog functions take search patterns: "_" and "%" in a name must be escaped, or
// "uspDocumentCheckIn_3" would also find "uspDocumentCheckInX3".
std::string Escaped(const std::string& name, char escape) {
  // With escape '\', "a_b" becomes "a\_b", and the escape character itself is doubled.
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '%' || c == escape) out += escape;
    out += c;
  }
  return out;
}

std::optional<ParamDirection> DirectionOf(int64_t column_type) {
  switch (column_type) {
    case SQL_PARAM_INPUT: return ParamDirection::kInput;
    case SQL_PARAM_INPUT_OUTPUT: return ParamDirection::kInputOutput;
    case SQL_PARAM_OUTPUT: return ParamDirection::kOutput;
    default: return std::nullopt;  // the return value (added first) and result columns
  }
}

}  // namespace

ProcedureColumns ReadProcedureColumns(const OdbcHandle& statement, const std::string& procedure,
                                      char search_escape, bool lower_case_names) {
  const std::string bare =
      lower_case_names ? LowerAscii(BareProcedureName(procedure)) : BareProcedureName(procedure);
  const std::string name = Escaped(bare, search_escape);
  // When the name carries more than its bare part, the search is limited to schema "dbo";
  // otherwise the schema argument is empty.
  const bool with_schema = OdbcProcedureName(procedure) != BareProcedureName(procedure);
  statement.Check(OdbcProcedureColumns(StatementHandle(statement), with_schema ? "dbo" : "", name),
                  "Cannot read the parameters of " + bare);
  ProcedureColumns declared;
  // The return-value entry is placed first whatever the server reports, so parameter positions
  // line up with the ODBC statement's numbering.
  declared.params.push_back(ReturnValueParam());
  declared.has_return_value = false;
  bool found = false;
  for (const Row& row : FetchRows(statement, DescribeColumns(statement))) {
    // The comparison is case-insensitive, on bare names, so rows of other procedures the catalog
    // returns are skipped.
    if (!EqualsIgnoringCase(BareProcedureName(row.at(kProcedureName).AsText()), bare)) continue;
    found = true;
    const int64_t column_type = row.at(kColumnType).AsInt64();
    if (column_type == SQL_RETURN_VALUE) declared.has_return_value = true;
    const auto direction = DirectionOf(column_type);
    // Return-value and result-column rows only mark the procedure as found; they add no parameter.
    if (!direction) continue;
    ParamInfo param;
    param.name = row.at(kColumnName).AsText();
    if (param.name.rfind('@', 0) != 0) param.name = "@" + param.name;
    param.type = ParamTypeOfSqlType(static_cast<SQLSMALLINT>(row.at(kDataType).AsInt64()));
    const int64_t size = row.at(kColumnSize).AsInt64();
    // Example: varchar(50) gives a size of 50. A size of 0 or above 8000 leaves the default.
    if (param.type == ParamType::kText && size > 0 && size <= kLargestTextSize) {
      param.size = static_cast<int>(size);  // larger texts (varchar(max)) have no limit
    }
    param.direction = *direction;
    declared.params.push_back(std::move(param));
  }
  // A procedure for which the catalog returns no row is treated as unknown.
  if (!found) throw DatabaseError("Could not find stored procedure '" + bare + "'");
  return declared;
}

}  // namespace sorrel::db
