// The server databases a long-running host (`sorrel-host serve`) names at start, as the
// ODBC backend uses them:
//  - the password of each, read by the host from a file or the environment, never from a
//    page: a connection string that names the same database without a password (the same
//    keys and values but PWD/Password) connects with it;
//  - a small pool of open connections (sessions) per database, so that a request does not
//    pay a login: a backend takes an idle session when it opens and gives it back when it
//    closes; a session is tried with a trivial statement before it is reused (one round
//    trip instead of a login), and one the server has dropped is closed instead.
// Nothing is kept for databases not named (the invoke command, the tests), and without a
// named database the backend connects as it always did. Thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace sorrel::db {

class ConnectionString;
class OdbcSession;

// Names a database: its connection string (without a password), the password ("" for none)
// and how many idle sessions to keep (0: none).
void AddServerDatabase(const std::string& connection_string, const std::string& password,
                       size_t idle_sessions);
// Forgets every named database and closes the idle sessions (tests; a host's end).
void ClearServerDatabases();

// The password of the named database the string stands for ("" when none or not named).
std::string ServerDatabasePassword(const ConnectionString& parts);

// An idle session for the ODBC text, or nullptr (none idle, or a dropped one discarded).
std::shared_ptr<OdbcSession> TakeIdleSession(const std::string& odbc_text);
// Keeps the session for the next backend of the same text when its database (parts: the
// connection string the backend was opened with) is named and its pool has room; else the
// session closes.
void ReturnIdleSession(const std::string& odbc_text, const ConnectionString& parts,
                       std::shared_ptr<OdbcSession> session);

}  // namespace sorrel::db
