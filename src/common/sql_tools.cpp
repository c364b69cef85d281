#include "common/sql_tools.h"

#include <exception>

#include "db/connection.h"
#include "db/result_set.h"
#include "db/stored_proc.h"
#include "frame/env.h"
#include "frame/file_system.h"

namespace sorrel {
namespace {

std::string TrimControl(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// Reports a failure in debug mode; never throws.
void ReportInDebugMode(db::Connection& cn, const std::string& text) noexcept {
  try {
    if (IsDebugMode(cn.env())) cn.DebugModeMessage(text);
  } catch (...) {
  }
}

}  // namespace

std::string SQLGetString(db::Connection& cn, const std::string& sql) {
  std::string value;
  SQLTryGetString(cn, sql, value);
  return value;
}

bool SQLTryGetString(db::Connection& cn, const std::string& sql, std::string& value,
                     std::string* failure) {
  value.clear();
  try {
    auto query = cn.OpenQuery(sql, true);
    if (!query->Eof()) value = TrimControl(query->Field(0).AsText());
    return true;
  } catch (const std::exception& e) {
    if (failure != nullptr) *failure = e.what();
    ReportInDebugMode(cn, e.what());
  } catch (...) {
    if (failure != nullptr) *failure = "Unknown error";
    ReportInDebugMode(cn, "Unknown error");
  }
  value.clear();
  return false;
}

int32_t SQLGetInteger(db::Connection& cn, const std::string& sql) {
  try {
    auto query = cn.OpenQuery(sql, false);
    if (query->Eof()) return 0;
    return query->Field(0).AsInteger();
  } catch (...) {
    return -1;
  }
}

bool SQLExecute(db::Connection& cn, const std::string& sql, std::string* failure) {
  try {
    SQLExecuteOrThrow(cn, sql);
    return true;
  } catch (const std::exception& e) {
    if (failure != nullptr) *failure = e.what();
  } catch (...) {
    if (failure != nullptr) *failure = "Unknown error";
  }
  return false;
}

void SQLExecuteOrThrow(db::Connection& cn, const std::string& sql) {
  try {
    cn.ExecuteStatement(sql);
  } catch (const std::exception& e) {
    ReportInDebugMode(cn, std::string(e.what()) + " - " + sql);
    throw;
  } catch (...) {
    ReportInDebugMode(cn, "Unknown error - " + sql);
    throw;
  }
}

bool SQLExecuteConStr(Env& env, const std::string& connection_string, const std::string& sql,
                      std::string* failure) {
  try {
    db::Connection connection(env);
    connection.SetConnectionString(connection_string);
    connection.ExecuteStatement(sql);
    return true;
  } catch (const std::exception& e) {
    if (failure != nullptr) *failure = e.what();
  } catch (...) {
    if (failure != nullptr) *failure = "Unknown error";
  }
  return false;
}

bool IsDebugMode(Env& env) {
  try {
    // The marker is a file: a folder of that name does not switch debug mode on.
    return FileExists(env.HostFolder() + "debug.id");
  } catch (...) {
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
  if (result != nullptr && result->IsOpen()) result->Close();
}

void DataSetClose(db::StoredProc& procedure) {
  if (procedure.Active()) procedure.Close();
}

}  // namespace sorrel
