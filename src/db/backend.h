// Backend: the engine behind a Connection. The connection string chooses it.
//
//   "Data Source=<file>" (optionally "Provider=SQLite"): the embedded SQLite backend.
//   "Driver=", "DSN=" or "Provider=SQLOLEDB": SQL Server through ODBC (odbc/odbc_backend.h).
//
// A backend is owned by one Connection and used by one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/procedure.h"
#include "db/result_set.h"

namespace sorrel {
class Env;
}

namespace sorrel::db {

class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::unique_ptr<ResultSet> OpenQuery(const std::string& sql, bool read_only) = 0;
  virtual void ExecuteStatement(const std::string& sql) = 0;
  // The declared parameter list of a procedure, return value at position 0.
  virtual std::vector<ParamInfo> FetchParameters(const std::string& procedure) = 0;
  // Runs a procedure with the values of params (position 0 ignored on input).
  virtual ProcedureOutcome RunProcedure(const std::string& procedure,
                                        const std::vector<ParamInfo>& params,
                                        bool open_result) = 0;
};

// The file of the embedded database that the connection string chooses; nothing when it
// chooses SQL Server or names no database.
std::optional<std::string> EmbeddedDatabaseFile(const std::string& connection_string);

// Keeps the embedded database that the connection string names open while the result
// lives (nullptr for other backends). A process whose objects come and go (a server) holds
// one, so that their connections open and close without recovering or folding back the
// database's write-ahead log each time. Throws DatabaseError when the file cannot be opened.
std::shared_ptr<void> HoldDatabaseOpen(const std::string& connection_string, Env& env);

// Opens the backend that the connection string names. Throws DatabaseError.
std::unique_ptr<Backend> OpenBackend(const std::string& connection_string, Env& env);

}  // namespace sorrel::db
