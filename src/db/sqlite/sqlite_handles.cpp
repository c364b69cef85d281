/*
 * Converts SQLite result codes into exceptions, with a distinct error type for duplicate keys.
 */
#include "db/sqlite/sqlite_handles.h"

#include "frame/error.h"

namespace sorrel::db {

void CheckSqlite(sqlite3* db, int rc, const std::string& context) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (!context.empty()) message = context + ": " + message;
  const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  // A primary-key or unique violation throws DuplicateKeyError, so callers can tell it from other
  // database errors.
  if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || extended == SQLITE_CONSTRAINT_UNIQUE) {
    throw DuplicateKeyError(message);
  }
  throw DatabaseError(message);
}

}  // namespace sorrel::db
