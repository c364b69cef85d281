// Whether the file a connection has open is still the file at its name: a kept connection is
// handed out only while it is (idle_connections.h). Thread-safe for distinct connections.
#pragma once

#include <sqlite3.h>

namespace sorrel::db {

// True when the main database file that `db` has open is no longer the file at its name
// (deleted, moved, or made anew under that name), or when that cannot be told.
// SQLite answers this itself on POSIX (SQLITE_FCNTL_HAS_MOVED); its Windows file layer does
// not, and need not: there the open file cannot be deleted, renamed or replaced.
bool OpenFileHasMoved(sqlite3* db);

}  // namespace sorrel::db
