// How a stored procedure call goes to an ODBC driver: the call escape text and the binding of
// each parameter (SQLBindParameter's arguments). Pure functions, kept apart from the driver
// calls so that the text and the bindings of every procedure the objects call can be checked
// without a server. Thread-safe.
//
// The call text is "{? = call name(?,...,?)}": the return value first, then one marker per
// declared parameter (every declared parameter is sent, unset ones as NULL). The name loses
// its ";1" group suffix (group 1 is what a bare name calls) and keeps a "dbo." schema. A
// procedure whose fetched parameter list shows no return value is called without "? =".
#pragma once

#include "db/odbc/odbc_api.h"

#include <string>
#include <string_view>

#include "db/odbc/odbc_text.h"
#include "db/procedure.h"

namespace sorrel::db {

// Texts and blobs longer than this go to the driver in pieces (data at execution, SQLPutData)
// as long types; SQL Server's varchar and varbinary hold up to 8000 bytes.
constexpr size_t kLongDataThreshold = 8000;
// The same for texts on the wide-character path (odbc_text.h): nvarchar holds 4000
// characters. Measured in UTF-8 bytes, which are never fewer than UTF-16 code units.
constexpr size_t kLongTextThreshold = kOdbcWide ? kLongDataThreshold / 2 : kLongDataThreshold;

struct ParameterBinding {
  SQLSMALLINT io_type = SQL_PARAM_INPUT;
  SQLSMALLINT c_type = SQL_C_CHAR;
  SQLSMALLINT sql_type = SQL_VARCHAR;
  SQLULEN column_size = 0;
  SQLSMALLINT decimal_digits = 0;
  bool data_at_exec = false;  // the value follows in pieces after SQLExecute

  friend bool operator==(const ParameterBinding&, const ParameterBinding&) = default;
};

// "uspDocumentView;1" -> "uspDocumentView", "dbo.uspX;1" -> "dbo.uspX".
std::string OdbcProcedureName(std::string_view procedure);
// "{? = call name(?,?)}" for argument_count 2; "{? = call name}" for none; without the
// return value "{call name(?,?)}".
std::string OdbcCallText(std::string_view procedure, size_t argument_count,
                         bool with_return_value = true);

// The binding of a parameter whose value has its declared type already (CoerceToParamType).
// The kind of the value decides the C type (NULL: that of the declared type); the declared
// type the SQL type; a blob value (or a binary parameter) binds as binary.
ParameterBinding PlanBinding(const ParamInfo& param);

// The parameter type for an ODBC SQL data type (SQLProcedureColumns' DATA_TYPE; also how a
// result column is read). Integer types and bit are kInt32 (bigint too: the procedures of
// this system take no larger integers).
ParamType ParamTypeOfSqlType(SQLSMALLINT data_type);

}  // namespace sorrel::db
