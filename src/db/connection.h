// Connection: the database connection component of an object.
//
// SetConnectionString closes an open connection and stores the text; nothing opens yet. The
// backend opens by itself at the first query, statement or procedure, without a prompt,
// and stays open until Close or the next SetConnectionString. A connection that failed to
// open stays closed, and the next call tries again.
//
// Every failure is a DatabaseError carrying the backend's message. A statement text holding
// a NUL character is refused with a DatabaseError, never sent cut short. Values travel as
// procedure parameters with their full length. One Connection is used by one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/procedure.h"
#include "db/result_set.h"

namespace sorrel {
class Env;
}

namespace sorrel::db {

// Makes the backend for a connection string; OpenBackend unless a test gives its own.
using BackendFactory =
    std::function<std::unique_ptr<Backend>(const std::string& connection_string, Env& env)>;

class Connection {
 public:
  explicit Connection(Env& env);
  // A connection whose backends come from the factory (tests: a backend with procedures of
  // their own).
  Connection(Env& env, BackendFactory factory);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void SetConnectionString(std::string text);
  const std::string& ConnectionString() const { return connection_string_; }
  bool Connected() const { return backend_ != nullptr; }
  void Open();
  void Close();

  // Runs a SELECT and stands on its first row. A set opened with read_only false on one
  // table can be edited and posted back.
  std::unique_ptr<ResultSet> OpenQuery(const std::string& sql, bool read_only);
  void ExecuteStatement(const std::string& sql);
  std::vector<ParamInfo> FetchParameters(const std::string& procedure);
  ProcedureOutcome RunProcedure(const std::string& procedure, const std::vector<ParamInfo>& params,
                                bool open_result);

  // Sees every statement text and procedure name sent through this connection, in order
  // (procedures as "EXEC <name>"). For tests that count what reaches the database.
  void SetStatementObserver(std::function<void(const std::string&)> observer);

  // Where the debug-mode messages of the SQL helpers go: the owning object's debug log.
  void SetMessageSink(std::function<void(const std::string&)> sink);
  void DebugModeMessage(const std::string& text) const;

  Env& env() const { return env_; }

 private:
  Backend& EnsureOpen();
  void Observe(const std::string& text) const;

  Env& env_;
  BackendFactory factory_;
  std::string connection_string_;
  std::unique_ptr<Backend> backend_;
  std::function<void(const std::string&)> observer_;
  std::function<void(const std::string&)> message_sink_;
};

}  // namespace sorrel::db
