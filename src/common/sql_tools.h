// The SQL helpers: each runs one SQL text and turns every failure into a plain return value.
//
// The texts are sent as the callers built them. No helper throws (but SQLExecuteOrThrow, by
// name) and none leaves a result set open. In debug mode ("debug.id" in the host program's
// folder, looked up anew at every failure) the failures of SQLGetString, SQLTryGetString,
// SQLExecute and SQLExecuteOrThrow are reported through the connection's DebugModeMessage;
// the other helpers report nothing. Stateless; a connection is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace sorrel {

class Env;

namespace db {
class Connection;
class ResultSet;
class StoredProc;
}  // namespace db

// First field of the first row as text without leading and trailing characters of code 32
// and below; "" when there is no row, the field is NULL, or on any error.
std::string SQLGetString(db::Connection& cn, const std::string& sql);
// SQLGetString for a caller that must tell a failure from an empty answer (a check that has to
// fail closed): false on any error, with value "" and *failure (when given) the error's text.
bool SQLTryGetString(db::Connection& cn, const std::string& sql, std::string& value,
                     std::string* failure = nullptr);
// First field of the first row as an integer (NULL reads as 0); 0 when there is no row; -1
// on any error, including a field that is not an integer (and so also for a stored -1).
int32_t SQLGetInteger(db::Connection& cn, const std::string& sql);
// Runs a statement; true on success. On failure *failure (when given) gets the error's text,
// for callers that must not lose a row without a word.
bool SQLExecute(db::Connection& cn, const std::string& sql, std::string* failure = nullptr);
// SQLExecute for a caller that handles the error itself (an insert retried under a new id):
// a failure gives the same debug-mode message (the error, " - " and the statement) and then
// propagates.
void SQLExecuteOrThrow(db::Connection& cn, const std::string& sql);
// Runs a statement on a connection of its own, made from the connection string and closed
// afterwards; true on success. *failure as for SQLExecute.
bool SQLExecuteConStr(Env& env, const std::string& connection_string, const std::string& sql,
                      std::string* failure = nullptr);
// True when "debug.id" exists in the host program's folder.
bool IsDebugMode(Env& env);

// Starts editing the current row when the set is open and not editing already (a set that
// cannot be edited stays as it is).
void DataSetEdit(db::ResultSet* result);
// Closes the set when it is open.
void DataSetClose(db::ResultSet* result);
void DataSetClose(db::StoredProc& procedure);

}  // namespace sorrel
