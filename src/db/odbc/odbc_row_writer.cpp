/*
 * Writes an edited row of a result back to its table with an UPDATE statement. DescribeBaseTable
 * derives the single base table, and each result column's base name, from column attributes.
 * MakeRowWriter wraps that table in a RowWriter that holds the session weakly and finds the key
 * positions at its first post. PostRow sets only the changed columns, matches the row by its
 * original key values, and requires at least one row to be counted as changed.
 */
#include "db/odbc/odbc_row_writer.h"

#include <algorithm>
#include <map>

#include "db/odbc/odbc_call.h"
#include "db/odbc/odbc_parameters.h"
#include "db/odbc/odbc_text_calls.h"
#include "frame/ascii_case.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

std::string Attribute(const OdbcHandle& statement, SQLUSMALLINT column, SQLUSMALLINT field) {
  return OdbcColumnAttribute(StatementHandle(statement), column, field);
}

// The quote character is doubled inside the name: with '"', a"b becomes "a""b".
std::string QuoteName(const std::string& name, char quote) {
  std::string out(1, quote);
  for (char c : name) {
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

// The key columns of the table in key order.
std::vector<std::string> PrimaryKey(const OdbcSession& session, const OdbcBaseTable& table) {
  OdbcHandle statement = session.NewStatement();
  statement.Check(OdbcPrimaryKeys(StatementHandle(statement), table.schema, table.table),
                  "Cannot read the key of table " + table.table);
  const std::vector<OdbcColumn> columns = DescribeColumns(statement);
  std::map<int64_t, std::string> keys;
  for (const Row& row : FetchRows(statement, columns)) {
    // Indexes 3 and 4 are the COLUMN_NAME and KEY_SEQ columns of SQLPrimaryKeys. The map orders
    // the keys by sequence.
    keys[row.at(4).AsInt64()] = row.at(3).AsText();  // KEY_SEQ, COLUMN_NAME
  }
  std::vector<std::string> ordered;
  for (auto& [sequence, column] : keys) ordered.push_back(std::move(column));
  return ordered;
}

// The positions of the table's key columns among the result's columns. Throws DatabaseError
// when the table has no key or the result lacks part of it.
std::vector<size_t> KeyIndexes(const OdbcSession& session, const OdbcBaseTable& table) {
  std::vector<size_t> indexes;
  const std::vector<std::string> keys =
      table.key_columns.empty() ? PrimaryKey(session, table) : table.key_columns;
  for (const std::string& key : keys) {
    const auto found = std::find_if(table.columns.begin(), table.columns.end(),
                                    [&](const std::string& c) { return EqualsIgnoringCase(c, key); });
    // If any key column is missing from the result, the whole key is discarded. An empty key also
    // ends in the throw below.
    if (found == table.columns.end()) {
      indexes.clear();
      break;
    }
    indexes.push_back(static_cast<size_t>(found - table.columns.begin()));
  }
  if (indexes.empty()) {
    throw DatabaseError("The row cannot be written back: the result does not hold the key of table " +
                        table.table);
  }
  return indexes;
}

ParamType TypeOfValue(const Value& value, SQLSMALLINT sql_type) {
  switch (value.kind()) {
    // Every integer is bound as kInt32.
    case Value::Kind::kInteger: return ParamType::kInt32;
    case Value::Kind::kFloat: return ParamType::kFloat;
    case Value::Kind::kDateTime: return ParamType::kDateTime;
    case Value::Kind::kBlob: return ParamType::kBinary;
    case Value::Kind::kText: return ParamType::kText;
    case Value::Kind::kNull: break;
  }
  // A NULL takes the column's type: SQL Server refuses a NULL varchar for a varbinary column.
  return ParamTypeOfSqlType(sql_type) == ParamType::kBinary ? ParamType::kBinary : ParamType::kText;
}

ParamInfo Argument(const std::string& column, const Value& value, SQLSMALLINT sql_type) {
  // Every argument is an input with size 0, which means no size limit.
  return ParamInfo{column, TypeOfValue(value, sql_type), 0, ParamDirection::kInput, value};
}

void PostRow(OdbcSession& session, const OdbcBaseTable& table, const std::vector<size_t>& keys,
             const std::vector<std::string>& columns, const Row& original, const Row& edited) {
  const char quote = session.IdentifierQuote();
  std::string sql = "UPDATE ";
  if (!table.schema.empty()) sql += QuoteName(table.schema, quote) + ".";
  sql += QuoteName(table.table, quote) + " SET ";
  std::vector<ParamInfo> arguments;
  for (size_t i = 0; i < edited.size(); ++i) {
    // Unchanged fields are left out of the SET list, so only edited columns are written.
    if (edited[i] == original[i]) continue;
    // Columns with no base name, such as computed ones, cannot be written.
    if (table.columns[i].empty()) throw DatabaseError("Field '" + columns[i] + "' cannot be modified");
    if (!arguments.empty()) sql += ", ";
    sql += QuoteName(table.columns[i], quote) + " = ?";
    arguments.push_back(Argument(table.columns[i], edited[i], table.sql_types[i]));
  }
  // When nothing changed, no statement is sent at all.
  if (arguments.empty()) return;  // nothing changed
  sql += " WHERE ";
  // The WHERE clause uses the original key values, so a row whose key was edited is still found.
  // Example: key {0} and an edited name column give UPDATE "t" SET "name" = ? WHERE "id" = ?,
  // bound with the new name and the old id.
  for (size_t k = 0; k < keys.size(); ++k) {
    if (k > 0) sql += " AND ";
    sql += QuoteName(table.columns[keys[k]], quote) + " = ?";
    arguments.push_back(Argument(table.columns[keys[k]], original[keys[k]], table.sql_types[keys[k]]));
  }
  OdbcHandle statement = session.NewStatement();
  // Arguments are bound in the same order as the "?" marks were written.
  OdbcParameters parameters(statement, arguments);
  parameters.Execute(sql);
  SQLLEN changed = 0;
  statement.Check(SQLRowCount(StatementHandle(statement), &changed), "Cannot count the rows written");
  // Zero rows changed means no row still has the original key values.
  if (changed == 0) {
    throw DatabaseError(
        "Row cannot be located for updating. Some values may have been changed since it was "
        "last read.");
  }
}

}  // namespace

std::optional<OdbcBaseTable> DescribeBaseTable(const OdbcHandle& statement,
                                               const std::vector<OdbcColumn>& columns) {
  OdbcBaseTable base;
  for (size_t i = 0; i < columns.size(); ++i) {
    const auto index = static_cast<SQLUSMALLINT>(i + 1);
    const std::string table = Attribute(statement, index, SQL_DESC_BASE_TABLE_NAME);
    std::string column = Attribute(statement, index, SQL_DESC_BASE_COLUMN_NAME);
    // A column whose base table is unknown gets an empty name, which marks it as read-only for
    // PostRow.
    if (table.empty()) column.clear();
    if (!table.empty()) {
      // Columns from two different tables mean there is no single table to write to.
      if (!base.table.empty() && !EqualsIgnoringCase(base.table, table)) return std::nullopt;
      base.table = table;
      // The schema is taken from the last column that names a table.
      base.schema = Attribute(statement, index, SQL_DESC_SCHEMA_NAME);
    }
    base.columns.push_back(std::move(column));
    base.sql_types.push_back(columns[i].sql_type);
  }
  if (base.table.empty()) return std::nullopt;
  return base;
}

RowWriter MakeRowWriter(const std::shared_ptr<OdbcSession>& session, OdbcBaseTable table) {
  std::weak_ptr<OdbcSession> weak = session;
  // The key is asked for at the first post, not at every open: most results are only read.
  auto keys = std::make_shared<std::optional<std::vector<size_t>>>();
  return [weak, table = std::move(table), keys](const std::vector<std::string>& columns,
                                                const Row& original, const Row& edited) {
    // The writer does not keep the session alive; once the session is gone, posting throws.
    const std::shared_ptr<OdbcSession> live = weak.lock();
    if (!live) throw DatabaseError("The connection of this result set is closed");
    // If KeyIndexes throws, the cache stays empty and the key is looked up again at the next post.
    if (!*keys) *keys = KeyIndexes(*live, table);
    PostRow(*live, table, **keys, columns, original, edited);
  };
}

}  // namespace sorrel::db
