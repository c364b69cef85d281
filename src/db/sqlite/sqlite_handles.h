// Owning handles of the SQLite C API, and the one place where SQLite result codes become
// DatabaseError. Handles are used by one thread at a time.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

namespace sorrel::db {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

struct BlobCloser {
  void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};

using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;
using BlobHandle = std::unique_ptr<sqlite3_blob, BlobCloser>;

// Throws DatabaseError with SQLite's message for the connection (prefixed by context when
// given) unless rc is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
void CheckSqlite(sqlite3* db, int rc, const std::string& context = std::string());

}  // namespace sorrel::db
