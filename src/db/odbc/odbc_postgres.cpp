/*
 * Holds the PostgreSQL-specific steps of the ODBC backend. Each query here runs without parameters
 * through QueryRows, on a fresh statement from the session, and every result is drained. The host
 * name goes into a session setting by quoting it as a string literal. ReadDeclaredResultTables
 * reads the ProcedureResultTables map once, and DeclaredResultTable later turns one of its
 * entries, together with a result's columns, into an OdbcBaseTable. TakeStatusRow edits a fetched
 * result in place.
 */
#include "db/odbc/odbc_postgres.h"

#include <algorithm>

#include "db/connection_string.h"
#include "db/odbc/odbc_call.h"
#include "db/odbc/odbc_text_calls.h"
#include "db/host_name.h"
#include "frame/ascii_case.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

constexpr const char* kReturnValueColumn = "return_value";

// text as a PostgreSQL string literal (standard_conforming_strings is on since 9.1).
std::string Literal(const std::string& text) {
  // Single quotes are doubled and every other character passes as it is, so O'Neil becomes
  // 'O''Neil'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Runs a query without parameters and reads its rows. Throws DatabaseError.
std::vector<Row> QueryRows(const OdbcSession& session, const std::string& sql) {
  OdbcHandle statement = session.NewStatement();
  statement.Check(OdbcExecDirect(StatementHandle(statement), sql), "");
  // A statement that gives no row result yields no rows.
  if (!SkipToRowResult(statement)) return {};
  std::vector<Row> rows = FetchRows(statement, DescribeColumns(statement));
  // The remaining results are passed over so that errors raised later in the statement still
  // throw.
  DrainResults(statement);
  return rows;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  // The bound includes text.size(), so the piece after the last comma is still read. Empty and
  // all-space pieces are dropped: "Id, Line ,," gives {"id", "line"}, and an empty text gives
  // none.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (!item.empty()) items.push_back(LowerAscii(item));
    start = end + 1;
  }
  return items;
}

}  // namespace

void SetPostgresHostName(const OdbcSession& session, const ConnectionString& parts) {
  // "Workstation ID" wins over WSID, and an empty or missing value falls back to the machine's
  // name.
  std::string name = parts.Get("Workstation ID").value_or(parts.Get("WSID").value_or(""));
  if (name.empty()) name = MachineHostName();
  QueryRows(session, "SELECT set_config('sorrel.host_name', " + Literal(name) + ", false)");
}

std::optional<int32_t> TakeStatusRow(std::vector<OdbcColumn>& columns, std::vector<Row>& rows) {
  if (columns.empty() || !EqualsIgnoringCase(columns.front().name, kReturnValueColumn)) {
    return std::nullopt;
  }
  int32_t return_value = 0;
  // Only the first row with a non-NULL return_value is taken as the status row. Without one, 0 is
  // returned, but the column is still removed.
  const auto status = std::find_if(rows.begin(), rows.end(),
                                    [](const Row& row) { return !row.front().IsNull(); });
  if (status != rows.end()) {
    return_value = status->front().AsInteger();
    rows.erase(status);
  }
  columns.erase(columns.begin());
  for (Row& row : rows) row.erase(row.begin());
  return return_value;
}

DeclaredResultTables ReadDeclaredResultTables(const OdbcSession& session) {
  DeclaredResultTables declared;
  const std::vector<Row> exists = QueryRows(
      session, "SELECT CASE WHEN to_regclass('procedureresulttables') IS NULL THEN 0 ELSE 1 END");
  // to_regclass gives NULL when the table is missing, and the declarations then stay empty.
  if (exists.empty() || exists.front().at(0).AsInteger() != 1) return declared;
  for (const Row& row :
       QueryRows(session, "SELECT ProcedureName, BaseTable, KeyColumns FROM ProcedureResultTables")) {
    // Keys are lower-cased, so two rows that differ only in case leave the later one.
    declared.tables[LowerAscii(row.at(0).AsText())] =
        DeclaredTable{LowerAscii(row.at(1).AsText()), SplitList(row.at(2).AsText())};
  }
  return declared;
}

std::optional<OdbcBaseTable> DeclaredResultTable(const DeclaredResultTables& declared,
                                                 const std::string& procedure,
                                                 const std::vector<OdbcColumn>& columns) {
  // The lookup goes by bare, lower-case name. The schema of the base table is left empty, and the
  // column names are lower-cased to match unquoted PostgreSQL names.
  const auto found = declared.tables.find(LowerAscii(BareProcedureName(procedure)));
  if (found == declared.tables.end()) return std::nullopt;
  OdbcBaseTable base;
  base.table = found->second.table;
  base.key_columns = found->second.key_columns;
  for (const OdbcColumn& column : columns) {
    base.columns.push_back(LowerAscii(column.name));
    base.sql_types.push_back(column.sql_type);
  }
  return base;
}

}  // namespace sorrel::db
