/*
 * Lends and keeps prepared statements by their key, most recently kept first, with bounded count
 * and memory.
 */
#include "db/sqlite/statement_cache.h"

namespace sorrel::db {

StatementHandle StatementCache::Take(const std::string& key) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->first != key) continue;
    StatementHandle statement = std::move(it->second);
    kept_.erase(it);
    return statement;
  }
  return nullptr;
}

void StatementCache::Keep(std::string key, StatementHandle statement) {
  sqlite3_reset(statement.get());  // its error, if it failed, was seen when it failed
  sqlite3_clear_bindings(statement.get());
  // The memory is measured after the reset, so a statement still holding large values is finalized
  // here.
  if (sqlite3_stmt_status(statement.get(), SQLITE_STMTSTATUS_MEMUSED, 0) > kMaxKeptBytes) return;
  kept_.emplace_front(std::move(key), std::move(statement));
  // The oldest kept statement is the one dropped.
  if (kept_.size() > kCapacity) kept_.pop_back();
}

}  // namespace sorrel::db
