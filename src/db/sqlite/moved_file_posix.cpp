#include "db/sqlite/moved_file.h"

namespace sorrel::db {

bool OpenFileHasMoved(sqlite3* db) {
  // Starts at 1, so a call that leaves it unset counts as moved.
  int moved = 1;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0;
}

}  // namespace sorrel::db
