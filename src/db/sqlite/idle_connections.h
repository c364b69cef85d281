// IdleConnections: open SQLite connections kept for the next object that opens the same file.
//
// Every object opens its own connection and closes it when it is released, and a server does
// that for every request. Opening costs more than most requests' own statements: SQLite
// reads and parses the whole schema again, maps the log index and takes its file locks. So a
// connection that closes clean is kept, and the next Open of the same file takes it, much as
// ODBC drivers pool their connections. Clean means: no transaction open, no statement
// running, no database attached, no temporary table. What the next owner gets is then the
// open file, the parsed schema and the kept statements, nothing of the last owner's session.
//
// A kept connection is handed out only while the file at its name is still the file it
// opened: a database deleted, moved or made anew under the same name gets new connections.
// At most kMaxIdle connections are kept in all; the oldest is closed first. Thread-safe.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "db/sqlite/sqlite_handles.h"
#include "db/sqlite/statement_cache.h"
#include "db/sqlite/tsql_dialect.h"

namespace sorrel::db {

// An open connection with the state of its functions and the statements it keeps.
// Registering a function again would void every prepared statement of the connection, so
// the functions stay registered on the same context, which the next owner fills in.
struct SqliteConnection {
  SqliteHandle db;
  std::unique_ptr<TsqlFunctionContext> functions;
  StatementCache statements;  // declared after db: finalized before db closes
};

class IdleConnections {
 public:
  static constexpr size_t kMaxIdle = 16;

  static IdleConnections& Instance();

  // A kept connection to `file` (named as when it was opened); its db is null when none.
  SqliteConnection Take(const std::string& file);

  // Keeps a connection to `file` when it is clean, else closes it.
  void Keep(const std::string& file, SqliteConnection connection);

 private:
  struct KeptConnection {
    std::string file;
    SqliteConnection connection;
  };

  IdleConnections() = default;
  // The newest kept connection to `file`; its db is null when none.
  SqliteConnection TakeNewest(const std::string& file);

  std::mutex mutex_;
  std::deque<KeptConnection> kept_;  // oldest first
};

}  // namespace sorrel::db
