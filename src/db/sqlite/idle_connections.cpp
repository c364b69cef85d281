/*
 * Keeps clean SQLite connections in one process-wide list, oldest first, under a mutex. Take hands
 * out the newest kept connection to the file and skips those whose file has moved. Keep closes a
 * connection that is not clean, and closes the oldest when the list is full.
 */
#include "db/sqlite/idle_connections.h"

#include "db/sqlite/moved_file.h"

namespace sorrel::db {
namespace {

bool HasTemporaryTables(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM temp.sqlite_master LIMIT 1", -1, &raw, nullptr) != SQLITE_OK) {
    return true;  // cannot tell: not clean
  }
  StatementHandle statement(raw);
  // A returned row, or any error, means a temporary object exists or cannot be ruled out.
  return sqlite3_step(statement.get()) != SQLITE_DONE;
}

bool AnyStatementRunning(sqlite3* db) {
  for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement != nullptr;
       statement = sqlite3_next_stmt(db, statement)) {
    if (sqlite3_stmt_busy(statement)) return true;
  }
  return false;
}

bool IsClean(sqlite3* db) {
  // Autocommit on means no transaction is open; a database name at index 2 means one is attached
  // beyond main and temp.
  return sqlite3_get_autocommit(db) != 0 && !AnyStatementRunning(db) &&
         sqlite3_db_name(db, 2) == nullptr && !HasTemporaryTables(db);
}

}  // namespace

IdleConnections& IdleConnections::Instance() {
  static IdleConnections instance;
  return instance;
}

SqliteConnection IdleConnections::Take(const std::string& file) {
  for (;;) {
    SqliteConnection kept = TakeNewest(file);
    if (!kept.db || !OpenFileHasMoved(kept.db.get())) return kept;
  }  // a connection to a file that is gone from its name closes as the loop goes on
}

SqliteConnection IdleConnections::TakeNewest(const std::string& file) {
  std::lock_guard lock(mutex_);
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (it->file != file) continue;
    SqliteConnection connection = std::move(it->connection);
    // std::next(it).base() is the forward iterator to the same element, so the erased entry is the
    // one just moved from.
    kept_.erase(std::next(it).base());
    return connection;
  }
  return {};
}

void IdleConnections::Keep(const std::string& file, SqliteConnection connection) {
  if (!connection.db || !IsClean(connection.db.get())) return;
  SqliteConnection oldest;  // closed after the lock is let go
  std::lock_guard lock(mutex_);
  if (kept_.size() >= kMaxIdle) {
    oldest = std::move(kept_.front().connection);
    kept_.pop_front();
  }
  kept_.push_back({file, std::move(connection)});
}

}  // namespace sorrel::db
