/*
 * Reads an executed statement's results one at a time. SkipToRowResult passes over results without
 * columns, DescribeColumns records names and types, and FetchRows fetches every row, reading each
 * field in increasing column order through ReadField. The kind of read is chosen by KindOf from
 * the column's SQL type. Fixed-size values go through ReadFixed, text through ReadPieces, and
 * binary through ReadBinaryField. DrainResults passes over whatever is left so that late errors
 * raise.
 */
#include "db/odbc/odbc_result_reader.h"

#include <cstring>

#include "db/odbc/odbc_call.h"
#include "db/odbc/odbc_long_data.h"
#include "db/odbc/odbc_text.h"
#include "db/odbc/odbc_text_calls.h"
#include "db/odbc/odbc_timestamp.h"

namespace sorrel::db {
namespace {

// The first piece of every variable-length field goes here; most fields fit.
constexpr size_t kFirstPiece = 8192;

enum class FieldKind { kInteger, kFloat, kDateTime, kBinary, kText };

// Decimals with no scale read as integers: decimal(10,0) is read as Integer and decimal(10,2) as
// Float.
FieldKind KindOf(const OdbcColumn& column) {
  switch (ParamTypeOfSqlType(column.sql_type)) {
    case ParamType::kInt32:
    case ParamType::kTinyInt:
    case ParamType::kSmallInt:
      return FieldKind::kInteger;
    case ParamType::kDecimal:
      return column.decimal_digits == 0 ? FieldKind::kInteger : FieldKind::kFloat;
    case ParamType::kFloat: return FieldKind::kFloat;
    case ParamType::kDateTime: return FieldKind::kDateTime;
    case ParamType::kBinary: return FieldKind::kBinary;
    case ParamType::kText: return FieldKind::kText;
  }
  // Any type the switch does not list falls back to text.
  return FieldKind::kText;
}

// Reads a fixed-size field; false for NULL.
template <typename T>
bool ReadFixed(const OdbcHandle& statement, SQLUSMALLINT index, SQLSMALLINT c_type, T& out) {
  SQLLEN indicator = 0;
  statement.Check(SQLGetData(StatementHandle(statement), index, c_type, &out, sizeof out, &indicator),
                  "Cannot read a field");
  // On NULL, out is left as it was and false is returned.
  return indicator != SQL_NULL_DATA;
}

// Reads a variable-length field in pieces; false for NULL. Character data comes with a
// terminating NUL (of its code unit's size) in every piece, which the next piece overwrites.
// Every room offered is a whole number of code units: a driver fills all but the terminator.
bool ReadPieces(const OdbcHandle& statement, SQLUSMALLINT index, SQLSMALLINT c_type,
                std::string& out) {
  // The terminator is 1 byte for SQL_C_CHAR, one SQLWCHAR for SQL_C_WCHAR, and 0 for binary data.
  const size_t terminator = c_type == SQL_C_CHAR ? 1 : c_type == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
  // The first piece lands in an aligned stack buffer, so wide characters can be written into it
  // and short fields need no heap buffer.
  alignas(8) char first[kFirstPiece];
  SQLLEN indicator = 0;
  SQLRETURN rc = SQLGetData(StatementHandle(statement), index, c_type, first, sizeof first, &indicator);
  statement.Check(rc, "Cannot read a field");
  if (indicator == SQL_NULL_DATA) return false;
  const size_t first_room = sizeof first - terminator;
  // SQL_NO_TOTAL means the driver does not know the length. A value of at most first_room bytes
  // arrived whole.
  if (indicator != SQL_NO_TOTAL && static_cast<size_t>(indicator) <= first_room) {
    out.assign(first, static_cast<size_t>(indicator));
    return true;
  }
  size_t used = first_room;
  // Example: a 20000-byte char field fills 8191 bytes with an indicator of 20000, so out is sized
  // to 20001. The next call is offered 11810 bytes and gets the remaining 11809 bytes plus the
  // NUL. When the length is unknown, twice what was read is guessed.
  const size_t total = indicator == SQL_NO_TOTAL ? 2 * used : static_cast<size_t>(indicator);
  out.resize(total + terminator);
  std::memcpy(out.data(), first, used);
  for (;;) {
    // The buffer doubles once no more than a terminator's room is left.
    if (out.size() - used <= terminator) out.resize(2 * out.size());
    const size_t room = out.size() - used;
    rc = SQLGetData(StatementHandle(statement), index, c_type, out.data() + used, static_cast<SQLLEN>(room),
                    &indicator);
    // SQL_NO_DATA means the whole value was already taken.
    if (rc == SQL_NO_DATA) break;
    statement.Check(rc, "Cannot read a field");
    if (indicator != SQL_NO_TOTAL && static_cast<size_t>(indicator) <= room - terminator) {
      used += static_cast<size_t>(indicator);
      break;
    }
    used += room - terminator;
    if (indicator != SQL_NO_TOTAL) {
      // The indicator counts what remained before this call, so the buffer grows to hold the part
      // still unread plus a terminator.
      out.resize(used + (static_cast<size_t>(indicator) - (room - terminator)) + terminator);
    }
  }
  // Cuts off the terminator and any unused room.
  out.resize(used);
  return true;
}

Value ReadField(const OdbcHandle& statement, SQLUSMALLINT index, const OdbcColumn& column) {
  switch (KindOf(column)) {
    case FieldKind::kInteger: {
      SQLBIGINT value = 0;
      return ReadFixed(statement, index, SQL_C_SBIGINT, value) ? Value::Integer(value) : Value();
    }
    case FieldKind::kFloat: {
      double value = 0;
      return ReadFixed(statement, index, SQL_C_DOUBLE, value) ? Value::Float(value) : Value();
    }
    case FieldKind::kDateTime: {
      SQL_TIMESTAMP_STRUCT value{};
      return ReadFixed(statement, index, SQL_C_TYPE_TIMESTAMP, value)
                 ? Value::DateTime(FromOdbcTimestamp(value))
                 : Value();
    }
    // Binary fields go to ReadBinaryField, which may hand back a file-backed blob for large
    // values.
    case FieldKind::kBinary: return ReadBinaryField(statement, index);
    case FieldKind::kText: {
      std::string text;
      // Text is read in the driver's text C type and converted to UTF-8 afterwards.
      return ReadPieces(statement, index, kOdbcTextCType, text) ? Value::Text(FromOdbcTextBytes(std::move(text)))
                                                                : Value();
    }
  }
  return Value();
}

}  // namespace

bool SkipToRowResult(const OdbcHandle& statement) {
  for (;;) {
    SQLSMALLINT count = 0;
    statement.Check(SQLNumResultCols(StatementHandle(statement), &count), "Cannot read the result");
    // Results with no columns, such as row counts, are passed over.
    if (count > 0) return true;
    const SQLRETURN rc = SQLMoreResults(StatementHandle(statement));
    if (rc == SQL_NO_DATA) return false;
    statement.Check(rc, "Cannot read the next result");
  }
}

void DrainResults(const OdbcHandle& statement) {
  for (;;) {
    const SQLRETURN rc = SQLMoreResults(StatementHandle(statement));
    if (rc == SQL_NO_DATA) return;
    statement.Check(rc, "Cannot read the next result");
  }
}

std::vector<OdbcColumn> DescribeColumns(const OdbcHandle& statement) {
  SQLSMALLINT count = 0;
  statement.Check(SQLNumResultCols(StatementHandle(statement), &count), "Cannot read the result");
  // Sizes reported by the driver are read but not kept.
  std::vector<OdbcColumn> columns(static_cast<size_t>(count));
  for (SQLSMALLINT i = 0; i < count; ++i) {
    SQLULEN size = 0;
    OdbcColumn& column = columns[static_cast<size_t>(i)];
    statement.Check(OdbcDescribeColumn(StatementHandle(statement), static_cast<SQLUSMALLINT>(i + 1), column.name,
                                       column.sql_type, size, column.decimal_digits),
                    "Cannot describe the result");
  }
  return columns;
}

std::vector<Row> FetchRows(const OdbcHandle& statement, const std::vector<OdbcColumn>& columns) {
  std::vector<Row> rows;
  for (;;) {
    // Every row is held in memory before returning.
    const SQLRETURN rc = SQLFetch(StatementHandle(statement));
    if (rc == SQL_NO_DATA) break;
    statement.Check(rc, "Cannot fetch a row");
    Row row;
    row.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      row.push_back(ReadField(statement, static_cast<SQLUSMALLINT>(i + 1), columns[i]));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> ColumnNames(const std::vector<OdbcColumn>& columns) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const OdbcColumn& column : columns) names.push_back(column.name);
  return names;
}

}  // namespace sorrel::db
