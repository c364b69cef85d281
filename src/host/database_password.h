// The password of a server database, kept off the command line: a connection string given
// to sorrel-host (init-db, demo-db, serve --database) may not carry one (every user of the
// machine sees a process's arguments); it comes from a file (--password-file, first line) or
// from the environment (SORREL_DB_PASSWORD) and is added to the string as PWD. Pure but for
// reading the file and the environment; thread-safe.
#pragma once

#include <string>

namespace sorrel::host {

// The password for the connection string: the file's first line, else SORREL_DB_PASSWORD,
// else "". Throws std::runtime_error when the string holds a password (PWD or Password) or
// the file cannot be read.
std::string DatabasePassword(const std::string& connection_string, const std::string& password_file);

// The connection string with that password added (unchanged without one). Throws as
// DatabasePassword.
std::string WithDatabasePassword(const std::string& connection_string, const std::string& password_file);

}  // namespace sorrel::host
