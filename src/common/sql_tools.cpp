/*
 * Each helper runs its SQL inside Succeeded, which catches any exception and turns it into a false
 * result plus the error's text. The callers then clear or keep the answer, fill the optional
 * failure text and, for the reading and executing helpers, pass the error to ReportInDebugMode,
 * which swallows any failure of its own so that reporting never raises a second error.
 */
#include "common/sql_tools.h"

#include <exception>
#include <functional>

#include "common/div_utls.h"
#include "db/connection.h"
#include "db/result_set.h"
#include "db/stored_proc.h"
#include "frame/env.h"
#include "frame/file_system.h"

namespace sorrel {
namespace {

// Reports a failure in debug mode; never throws.
void ReportInDebugMode(db::Connection& cn, const std::string& text) noexcept {
  // Both the debug-mode check and the message are inside the try, because an exception escaping
  // this noexcept function would end the program.
  try {
    if (IsDebugMode(cn.env())) cn.DebugModeMessage(text);
  } catch (...) {
  }
}

// Runs `run`; false when it threw, with `error` the error's text.
bool Succeeded(const std::function<void()>& run, std::string& error) {
  // A non-standard exception still yields a fixed text, so callers always get some failure text.
  try {
    run();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Unknown error";
  }
  return false;
}

}  // namespace

std::string SQLGetString(db::Connection& cn, const std::string& sql) {
  std::string value;
  SQLTryGetString(cn, sql, value);
  return value;
}

bool SQLTryGetString(db::Connection& cn, const std::string& sql, std::string& value,
                     std::string* failure) {
  // Cleared first so that a query with no row answers "" rather than whatever the caller's string
  // held.
  value.clear();
  std::string error;
  const bool done = Succeeded(
      [&] {
        auto query = cn.OpenQuery(sql, true);
        if (!query->Eof()) value = Trim(query->Field(0).AsText());
      },
      error);
  if (done) return true;
  // Cleared again so that a failure answers "" however far the query got.
  value.clear();
  if (failure != nullptr) *failure = error;
  ReportInDebugMode(cn, error);
  return false;
}

int32_t SQLGetInteger(db::Connection& cn, const std::string& sql) {
  try {
    auto query = cn.OpenQuery(sql, false);
    if (query->Eof()) return 0;
    return query->Field(0).AsInteger();
  } catch (...) {
    // Every failure maps to -1, so a caller cannot tell an error from a stored -1.
    return -1;
  }
}

bool SQLExecute(db::Connection& cn, const std::string& sql, std::string* failure) {
  std::string error;
  // The debug report is made once, inside SQLExecuteOrThrow; Succeeded then catches the rethrown
  // error and turns it into false.
  if (Succeeded([&] { SQLExecuteOrThrow(cn, sql); }, error)) return true;
  if (failure != nullptr) *failure = error;
  return false;
}

void SQLExecuteOrThrow(db::Connection& cn, const std::string& sql) {
  try {
    cn.ExecuteStatement(sql);
  } catch (const std::exception& e) {
    ReportInDebugMode(cn, std::string(e.what()) + " - " + sql);
    // A bare throw rethrows the original exception object, so the caller sees its real type.
    throw;
  } catch (...) {
    ReportInDebugMode(cn, "Unknown error - " + sql);
    throw;
  }
}

bool SQLExecuteConStr(Env& env, const std::string& connection_string, const std::string& sql,
                      std::string* failure) {
  std::string error;
  const bool done = Succeeded(
      [&] {
        // The connection lives only inside the lambda, so it is destroyed on leaving, also when
        // ExecuteStatement throws.
        db::Connection connection(env);
        connection.SetConnectionString(connection_string);
        connection.ExecuteStatement(sql);
      },
      error);
  if (!done && failure != nullptr) *failure = error;
  return done;
}

bool IsDebugMode(Env& env) {
  try {
    // The marker is a file: a folder of that name does not switch debug mode on.
    return FileExists(env.HostFolder() + "debug.id");
  } catch (...) {
    // A file-system error while checking counts as "not debug".
    return false;
  }
}

void DataSetEdit(db::ResultSet* result) {
  try {
    if (result != nullptr && result->IsOpen() && !result->IsEditing()) result->EditRow();
  } catch (...) {
    // A set that cannot be edited stays as it is; assigning a field then fails there.
  }
}

void DataSetClose(db::ResultSet* result) {
  // Only an open set is closed, so calling this twice or on null does nothing.
  if (result != nullptr && result->IsOpen()) result->Close();
}

void DataSetClose(db::StoredProc& procedure) {
  if (procedure.Active()) procedure.Close();
}

}  // namespace sorrel
