// The server databases of `sorrel-host serve`: each --database that is a connection string
// (PostgreSQL or SQL Server through ODBC) is named to the ODBC backend at start with its
// password (from --password-file or SORREL_DB_PASSWORD, never from the command line, the
// pages or the access log) and a pool of idle connections, and is connected to once, so that
// a wrong password or an unknown database stops the start with a clear error. Pages name the
// database by the same connection string, without the password.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sorrel {
class Env;
}

namespace sorrel::host {

// Idle connections kept per database: enough for the requests of a small site at once
// without holding many of the server's connections per host.
inline constexpr size_t kIdleConnectionsPerDatabase = 4;

// Names the connection-string databases (files are passed over). Throws std::runtime_error
// with the reason (the password masked) when one cannot be used.
void NameServeDatabases(const std::vector<std::string>& databases, const std::string& password_file,
                        Env& env);

}  // namespace sorrel::host
