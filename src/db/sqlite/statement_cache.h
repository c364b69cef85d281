// StatementCache: the prepared statements of one connection, kept by their text for the next
// use of the same text.
//
// Preparing a statement (and translating its T-SQL) costs more than running most of this
// system's statements: a page's request runs a dozen small ones, many with the same text
// every time (procedures bind their values). A statement goes back to the cache when its
// user is done with it, reset and with its bindings cleared, so it holds no lock and points at
// no caller's memory; at most kCapacity are kept, the least recently used are finalized
// first. A statement that still holds much memory after its reset (a large value it read
// or copied stays in its registers) is finalized instead: a kept statement must not keep a
// document's bytes alive. The cache travels with its connection when the connection is kept
// for another owner.
// One thread at a time, as its connection.
#pragma once

#include <list>
#include <string>
#include <utility>

#include "db/sqlite/sqlite_handles.h"

namespace sorrel::db {

class StatementCache {
 public:
  static constexpr size_t kCapacity = 48;
  static constexpr int kMaxKeptBytes = 64 * 1024;

  // A statement on loan: goes back to the cache when it goes.
  class Lease {
   public:
    Lease(StatementCache& cache, std::string key, StatementHandle statement)
        : cache_(&cache), key_(std::move(key)), statement_(std::move(statement)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (statement_) cache_->Keep(std::move(key_), std::move(statement_));
    }
    sqlite3_stmt* get() const { return statement_.get(); }

   private:
    StatementCache* cache_;
    std::string key_;
    StatementHandle statement_;
  };

  // The kept statement for `key`, or null.
  StatementHandle Take(const std::string& key);
  // Keeps a statement for `key`, reset and with its bindings cleared.
  void Keep(std::string key, StatementHandle statement);

 private:
  std::list<std::pair<std::string, StatementHandle>> kept_;  // most recently kept first
};

}  // namespace sorrel::db
