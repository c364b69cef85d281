// What the ODBC backend does differently when the server is PostgreSQL (the reference
// database of src/refdb/postgres, through psqlODBC):
//
//  - host_name(): the reference database's host_name() reads the setting sorrel.host_name,
//    which the backend sets at connect to the connection string's workstation id ("Workstation
//    ID" or WSID), else to this machine's name: what SQL Server's host_name() answers.
//  - Return values beside result sets: a PostgreSQL function returns one thing, so a reference
//    procedure with a result set answers its rows with a first column return_value (NULL in
//    every row) and one status row that carries the return value (every other column NULL).
//    TakeStatusRow takes that row off and the column away.
//  - Posting a procedure's row: psqlODBC names no base table for a function's result; the
//    reference database declares one for each procedure whose rows are posted back
//    (ProcedureResultTables: base table and key columns), and DeclaredResultTable reads it.
// Names are sent unquoted-equivalent: PostgreSQL keeps unquoted names in lower case, so
// declared table and key names are lower-cased before they are quoted.
// One thread at a time (as the session).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/odbc_result_reader.h"
#include "db/odbc/odbc_row_writer.h"
#include "db/odbc/odbc_session.h"

namespace sorrel::db {

class ConnectionString;

// Sets host_name() for the session. Throws DatabaseError.
void SetPostgresHostName(const OdbcSession& session, const ConnectionString& parts);

// When the first column is return_value: removes the status row (the row whose return_value
// is not NULL) and the column, and gives the return value (0 without a status row). Nothing,
// and no change, for other results.
std::optional<int32_t> TakeStatusRow(std::vector<OdbcColumn>& columns, std::vector<Row>& rows);

// The declared result tables of the database: bare lower-case procedure name -> base table
// and key columns (lower case). Empty when the database declares none (a database that is
// not the reference database). Read once per session. Throws DatabaseError.
struct DeclaredTable {
  std::string table;
  std::vector<std::string> key_columns;
};
struct DeclaredResultTables {
  std::map<std::string, DeclaredTable> tables;
};
DeclaredResultTables ReadDeclaredResultTables(const OdbcSession& session);

// The table the rows of the procedure's result are posted to, with the result's columns by
// name; nothing when the procedure has no declared table.
std::optional<OdbcBaseTable> DeclaredResultTable(const DeclaredResultTables& declared,
                                                 const std::string& procedure,
                                                 const std::vector<OdbcColumn>& columns);

}  // namespace sorrel::db
