// The database sub-commands. Each prints what it did and returns the exit code.
//   demo-db FILE            the embedded demo database in a file (and its language file)
//   demo-db --odbc CONN     the reference database with the demo rows on a server
//   demo-db --sql FILE      the demo rows as an SQL script for psql
//   init-db --odbc CONN     the reference database without rows on a server
// CONN names an existing, empty database; its password comes as database_password.h says.
#pragma once

#include <string>

namespace sorrel::host {

int CreateDemoDatabaseCommand(const std::string& file);
int CreateServerDemoDatabaseCommand(const std::string& connection_string);
int WriteDemoScriptCommand(const std::string& file);
int InitServerDatabaseCommand(const std::string& connection_string);

}  // namespace sorrel::host
