// Writing an edited row of an ODBC result back into the table behind it.
//
// The table comes from the result's own metadata (SQL_DESC_BASE_TABLE_NAME and
// SQL_DESC_BASE_COLUMN_NAME of each column), its key from SQLPrimaryKeys. A result whose
// columns come from more than one table, or whose table's key is not among its columns, is
// read-only; one whose key is not among its columns fails at the post. Posting sends "UPDATE table SET changed = ? ... WHERE key = ?" with the values
// as parameters (a blob in pieces), keyed by the row as it was read; a row the UPDATE does
// not find fails the post. One thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/odbc_result_reader.h"
#include "db/odbc/odbc_session.h"
#include "db/result_set.h"

namespace sorrel::db {

struct OdbcBaseTable {
  std::string schema;
  std::string table;
  std::vector<std::string> columns;  // the base column of each result column ("" for none)
  std::vector<SQLSMALLINT> sql_types;
  // The key as the database declares it for a procedure's result (odbc_postgres.h); empty:
  // the key comes from SQLPrimaryKeys.
  std::vector<std::string> key_columns;
};

// The table behind the current result of the statement, or nothing.
std::optional<OdbcBaseTable> DescribeBaseTable(const OdbcHandle& statement,
                                               const std::vector<OdbcColumn>& columns);

// The writer for rows of that table. It asks the server for the key at the first post (when
// the result's own statement is long finished: a SQL Server connection runs one statement
// at a time) and fails that post when the key is not among the columns.
RowWriter MakeRowWriter(const std::shared_ptr<OdbcSession>& session, OdbcBaseTable table);

}  // namespace sorrel::db
