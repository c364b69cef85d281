/*
 * Registers each connection-string database with the ODBC backend, with its password and pool
 * size, then opens one connection to it so that a bad setting fails at start; file databases are
 * skipped.
 */
#include "host/serve_databases.h"

#include <stdexcept>

#include "common/connection_string_mask.h"
#include "db/connection.h"
#include "db/odbc/odbc_server_databases.h"
#include "frame/error.h"
#include "host/database_password.h"

namespace sorrel::host {

void NameServeDatabases(const std::vector<std::string>& databases, const std::string& password_file,
                        Env& env) {
  for (const std::string& database : databases) {
    if (database.find('=') == std::string::npos) continue;  // a file of the embedded database
    db::AddServerDatabase(database, DatabasePassword(database, password_file),
                          kIdleConnectionsPerDatabase);
    try {
      db::Connection probe(env);
      probe.SetConnectionString(database);
      probe.Open();  // its session goes to the pool for the first request
    } catch (const DatabaseError& e) {
      // The connection string is masked before it enters the message, so the password never
      // reaches the output.
      throw std::runtime_error("cannot use the database " + MaskConnectionPasswords(database) + ": " +
                               e.what());
    }
  }
}

}  // namespace sorrel::host
