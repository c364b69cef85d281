/*
 * Connection stores the text and opens its backend lazily through the factory. Each query,
 * statement, parameter fetch and procedure run goes through EnsureOpen, so the first use opens the
 * backend. An open that throws leaves backend_ empty, and the next call tries again. The observer
 * sees a text before the NUL check and before the open, so a refused text or a failed open is
 * still seen.
 */
#include "db/connection.h"

#include "db/odbc/sql_server_driver.h"
#include "frame/env.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// A backend reads a statement text only up to a NUL: the rest, a closing quote or a WHERE
// clause, would silently be dropped and another statement run. Such a text is not sent.
void RefuseNul(const std::string& sql) {
  if (sql.find('\0') != std::string::npos) {
    throw DatabaseError("The statement text holds a NUL character and is not sent");
  }
}

}  // namespace

Connection::Connection(Env& env) : Connection(env, OpenBackend) {}

Connection::Connection(Env& env, BackendFactory factory) : env_(env), factory_(std::move(factory)) {}

Connection::~Connection() = default;

void Connection::SetConnectionString(std::string text) {
  // Closes first, so the old backend never serves the new string.
  Close();
  connection_string_ = std::move(text);
}

void Connection::Open() { EnsureOpen(); }

void Connection::Close() { backend_.reset(); }

Backend& Connection::EnsureOpen() {
  if (backend_) return *backend_;
  // The driver-choice note is sent before the factory runs, so it still reaches the sink when the
  // open throws.
  if (auto note = FirstDriverChoiceNote(connection_string_)) DebugModeMessage(*note);
  // A throwing factory leaves backend_ null, and Connected() stays false.
  backend_ = factory_(connection_string_, env_);
  return *backend_;
}

std::unique_ptr<ResultSet> Connection::OpenQuery(const std::string& sql, bool read_only) {
  Observe(sql);
  RefuseNul(sql);
  return EnsureOpen().OpenQuery(sql, read_only);
}

void Connection::ExecuteStatement(const std::string& sql) {
  Observe(sql);
  RefuseNul(sql);
  EnsureOpen().ExecuteStatement(sql);
}

// Not passed to the observer, which sees only statements and procedure runs.
std::vector<ParamInfo> Connection::FetchParameters(const std::string& procedure) {
  return EnsureOpen().FetchParameters(procedure);
}

ProcedureOutcome Connection::RunProcedure(const std::string& procedure,
                                          const std::vector<ParamInfo>& params, bool open_result) {
  Observe("EXEC " + procedure);
  return EnsureOpen().RunProcedure(procedure, params, open_result);
}

void Connection::SetStatementObserver(std::function<void(const std::string&)> observer) {
  observer_ = std::move(observer);
}

void Connection::SetMessageSink(std::function<void(const std::string&)> sink) {
  message_sink_ = std::move(sink);
}

void Connection::DebugModeMessage(const std::string& text) const {
  if (message_sink_) message_sink_(text);
}

void Connection::Observe(const std::string& text) const {
  if (observer_) observer_(text);
}

}  // namespace sorrel::db
