// Reading the results of an executed ODBC statement into static ResultSets.
//
// Every row is fetched at once. Fields are read with SQLGetData in column order: integers
// (and bit, and decimals without a scale) as Integer, other numbers as Float, dates and times
// as DateTime, binary types as Blob and everything else as Text (UTF-8: on Windows read as
// SQL_C_WCHAR and converted, see odbc_text.h; on Linux in the client's encoding, UTF-8 for
// the drivers this system sets up). Long values arrive in pieces, written
// straight into the value's own buffer, so a large blob is held once. NULL stays NULL.
// A statement is read by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "db/odbc/odbc_handles.h"
#include "db/result_set.h"

namespace sorrel::db {

struct OdbcColumn {
  std::string name;
  SQLSMALLINT sql_type = SQL_VARCHAR;
  SQLSMALLINT decimal_digits = 0;
};

// Moves to the next result of the statement that has columns, passing over row counts.
// False when the statement has none left.
bool SkipToRowResult(const OdbcHandle& statement);
// Passes over every remaining result, so that errors raised late in a batch surface and the
// return value and output parameters arrive. Throws DatabaseError.
void DrainResults(const OdbcHandle& statement);

// The columns of the current result.
std::vector<OdbcColumn> DescribeColumns(const OdbcHandle& statement);
// Every remaining row of the current result.
std::vector<Row> FetchRows(const OdbcHandle& statement, const std::vector<OdbcColumn>& columns);

std::vector<std::string> ColumnNames(const std::vector<OdbcColumn>& columns);

}  // namespace sorrel::db
