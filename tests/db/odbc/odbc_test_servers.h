// The real ODBC data sources the backend's tests run against: a fresh SQLite file through
// the SQLite ODBC driver (Debian's libsqliteodbc), and the throw-away PostgreSQL cluster of
// pg_cluster.sh (through odbc-postgresql), named by the file in SORREL_PG_INFO. Each server
// brings the column types of its dialect for the fixture's tables.
#pragma once

#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace sorrel::testing {

struct OdbcTestServer {
  std::string name;            // "sqlite", "postgresql"
  std::string blob_type;       // column type of raw bytes
  std::string datetime_type;   // column type of date-times
};

// A fresh, empty database on the server for one test, dropped with it. Several test
// processes share the PostgreSQL cluster, so each gets a database of its own there.
class OdbcTestDatabase {
 public:
  explicit OdbcTestDatabase(const OdbcTestServer& server);
  ~OdbcTestDatabase();
  OdbcTestDatabase(const OdbcTestDatabase&) = delete;
  OdbcTestDatabase& operator=(const OdbcTestDatabase&) = delete;

  // False when the server is not set up for this run (the PostgreSQL cluster is started by
  // the CTest fixture that sets SORREL_PG_INFO).
  bool available() const { return !connection_string_.empty(); }
  const std::string& connection_string() const { return connection_string_; }

 private:
  TempDir dir_;
  std::string server_connection_;  // PostgreSQL: the cluster's own database
  std::string database_;
  std::string connection_string_;
};

const OdbcTestServer& SqliteOdbcServer();
const OdbcTestServer& PostgresOdbcServer();

}  // namespace sorrel::testing
