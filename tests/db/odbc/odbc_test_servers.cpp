/*
 * Hands out the two test servers as function-local statics and gives each test an empty database
 * of its own: a SQLite file in the object's temporary directory, or a PostgreSQL database that the
 * constructor creates on the cluster and the destructor force-drops.
 */
#include "db/odbc/odbc_test_servers.h"

#include <unistd.h>

#include "support/pg_test_cluster.h"

namespace sorrel::testing {

const OdbcTestServer& SqliteOdbcServer() {
  static const OdbcTestServer server{"sqlite", "BLOB", "DATETIME"};
  return server;
}

const OdbcTestServer& PostgresOdbcServer() {
  static const OdbcTestServer server{"postgresql", "bytea", "timestamp"};
  return server;
}


OdbcTestDatabase::OdbcTestDatabase(const OdbcTestServer& server) {
  if (server.name == "sqlite") {
    // The driver makes the file on first use.
    connection_string_ = "Driver={SQLite3};Database=" + dir_.File("odbc.db");
    return;
  }
  const auto cluster = PgClusterConnection();
  if (!cluster) return;
  static int counter = 0;
  // The process id keeps apart the test processes that share the cluster, and the counter keeps
  // apart the databases within one process, e.g. t4711_1, then t4711_2.
  database_ = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  server_connection_ = *cluster;
  RunOnPg(server_connection_, "CREATE DATABASE " + database_);
  connection_string_ = WithPgDatabase(*cluster, database_);
}

OdbcTestDatabase::~OdbcTestDatabase() {
  if (database_.empty()) return;
  try {
    RunOnPg(server_connection_, "DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
  } catch (...) {
    // The cluster goes with the run anyway.
  }
}

}  // namespace sorrel::testing
