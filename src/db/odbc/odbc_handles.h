// Owning handles of the ODBC C API (environment, connection, statement), and the one place
// where ODBC return codes become DatabaseError, with the driver's diagnostic records
// (SQLGetDiagRec) as the message. A handle is used by one thread at a time.
#pragma once

#include "db/odbc/odbc_api.h"

#include <string>
#include <string_view>

namespace sorrel::db {

class OdbcHandle {
 public:
  OdbcHandle() = default;
  // Allocates a handle of the type under parent (SQL_NULL_HANDLE for an environment).
  // Throws DatabaseError.
  OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
  ~OdbcHandle();
  OdbcHandle(OdbcHandle&& other) noexcept;
  OdbcHandle& operator=(OdbcHandle&& other) noexcept;
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }

  // Throws DatabaseError ("context: [state] message; ...") unless rc succeeded or is
  // SQL_NO_DATA. Every occurrence of secret (a password) in the message becomes "***".
  void Check(SQLRETURN rc, std::string_view context, std::string_view secret = {}) const;

 private:
  SQLSMALLINT type_ = 0;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The raw handle of a statement, for the ODBC calls that take an SQLHSTMT.
inline SQLHSTMT StatementHandle(const OdbcHandle& statement) {
  return static_cast<SQLHSTMT>(statement.get());
}

// The diagnostic records of a handle as "[state] message", joined by "; ".
std::string DiagnosticText(SQLSMALLINT type, SQLHANDLE handle);

// Whether one diagnostic record says that a primary key or unique index refused a row: the
// standard's unique violation 23505 (PostgreSQL), 23000 with SQL Server's 2627 or 2601, or
// SQLite's "UNIQUE constraint failed" (its driver says HY000). Other integrity errors (NOT
// NULL, foreign keys) are not: inserting again with a new id would not help them.
bool IsDuplicateKeyRecord(std::string_view state, SQLINTEGER native, std::string_view message);

// The text with every occurrence of secret replaced by "***" (nothing when secret is empty).
std::string WithoutSecret(std::string text, std::string_view secret);

}  // namespace sorrel::db
