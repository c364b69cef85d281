// The throw-away PostgreSQL cluster of the test run (tests/db/odbc/pg_cluster.sh, started by
// CTest's fixture), as the tests reach it: its ODBC connection string comes from the file
// that pg_cluster.sh writes, named by SORREL_PG_INFO (the ODBC backend's tests) or by
// SORREL_TEST_POSTGRES (every TestDatabase on PostgreSQL). A test copies a template database
// into one of its own (CREATE DATABASE ... TEMPLATE: fast, and the template stays as it is):
// sorrel_reference, made by the fixture with `sorrel-host init-db`, or sorrel_demo, made by
// the first test that needs it with the demo rows dated by the tests' clock.
// Thread-compatible.
#pragma once

#include <optional>
#include <string>

namespace sorrel::testing {

// The cluster's connection string (to its database sorreltest) from the file that the
// environment variable names, or nothing when the run has no cluster.
std::optional<std::string> PgClusterConnection(const char* variable = "SORREL_PG_INFO");

// Runs one statement on a connection of its own. Throws DatabaseError.
void RunOnPg(const std::string& connection_string, const std::string& sql);

// The connection string with another database.
std::string WithPgDatabase(const std::string& connection_string, const std::string& database);

// True when the tests' databases are to be PostgreSQL databases of the cluster: the run sets
// SORREL_TEST_POSTGRES to the cluster's file (CTest runs the member tests once so, once on
// the embedded database).
bool TestsUsePostgres();

// A database of its own for one test, copied from a template, dropped with it.
class PgTestDatabase {
 public:
  // Throws DatabaseError when the cluster is not there or refuses.
  explicit PgTestDatabase(const std::string& template_name);
  ~PgTestDatabase();
  PgTestDatabase(const PgTestDatabase&) = delete;
  PgTestDatabase& operator=(const PgTestDatabase&) = delete;

  const std::string& connection_string() const { return connection_string_; }
  const std::string& name() const { return name_; }

 private:
  std::string cluster_;
  std::string name_;
  std::string connection_string_;
};

}  // namespace sorrel::testing
