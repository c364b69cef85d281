#include <windows.h>

#include "db/sqlite/moved_file.h"

namespace sorrel::db {

// SQLite's Windows layer answers SQLITE_FCNTL_HAS_MOVED with SQLITE_NOTFOUND: taken as
// "moved", every kept connection would be closed and none ever handed out again. It also
// needs no answer there: SQLite opens the database without FILE_SHARE_DELETE, so while the
// kept connection holds it open, the file cannot be deleted, renamed or replaced. (Opening
// the name to compare identities would cost an open per hand-out, and under wine every such
// handle closed while SQLite holds its locks stays in wineserver until the last one closes.)
bool OpenFileHasMoved(sqlite3* db) {
  HANDLE open = nullptr;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_WIN32_GET_HANDLE, &open) != SQLITE_OK ||
         open == nullptr || open == INVALID_HANDLE_VALUE;
}

}  // namespace sorrel::db
