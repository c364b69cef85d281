// The ODBC calls that take or give names and texts, with UTF-8 on our side: the narrow
// functions on Linux, the wide-character ones on Windows (see odbc_text.h). Each returns the
// driver's SQLRETURN (read the diagnostics from the handle) or, for the readers of a text,
// the text or "" when the call fails. Thread safety: that of the handle.
#pragma once

#include "db/odbc/odbc_api.h"

#include <string>

namespace sorrel::db {

SQLRETURN OdbcDriverConnect(SQLHDBC connection, const std::string& connection_text);
SQLRETURN OdbcExecDirect(SQLHSTMT statement, const std::string& sql);

// Diagnostic record number record (1-based) of a handle; false when there is none.
bool OdbcDiagnosticRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, std::string& state,
                          SQLINTEGER& native, std::string& message);

// SQLDescribeCol with the column's name as UTF-8.
SQLRETURN OdbcDescribeColumn(SQLHSTMT statement, SQLUSMALLINT column, std::string& name,
                             SQLSMALLINT& sql_type, SQLULEN& size, SQLSMALLINT& decimal_digits);
// A text attribute of a result column (SQLColAttribute: base table, column, schema names).
std::string OdbcColumnAttribute(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field);
// A text answer of SQLGetInfo (SQL_DBMS_NAME, SQL_IDENTIFIER_QUOTE_CHAR, ...).
std::string OdbcInfoText(SQLHDBC connection, SQLUSMALLINT info);

// The catalog calls; an empty schema is none.
SQLRETURN OdbcProcedureColumns(SQLHSTMT statement, const std::string& schema, const std::string& procedure);
SQLRETURN OdbcPrimaryKeys(SQLHSTMT statement, const std::string& schema, const std::string& table);

}  // namespace sorrel::db
