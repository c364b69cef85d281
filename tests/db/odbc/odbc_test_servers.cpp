#include "db/odbc/odbc_test_servers.h"

#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "db/connection.h"
#include "support/fake_env.h"

namespace sorrel::testing {

const OdbcTestServer& SqliteOdbcServer() {
  static const OdbcTestServer server{"sqlite", "BLOB", "DATETIME"};
  return server;
}

const OdbcTestServer& PostgresOdbcServer() {
  static const OdbcTestServer server{"postgresql", "bytea", "timestamp"};
  return server;
}

namespace {

std::optional<std::string> PostgresClusterConnection() {
  const char* info = std::getenv("SORREL_PG_INFO");
  if (info == nullptr) return std::nullopt;
  std::ifstream in(info);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  return line;
}

void RunOn(const std::string& connection_string, const std::string& sql) {
  FakeEnv env("/nonexistent/", "/nonexistent/");
  db::Connection cn(env);
  cn.SetConnectionString(connection_string);
  cn.ExecuteStatement(sql);
}

}  // namespace

OdbcTestDatabase::OdbcTestDatabase(const OdbcTestServer& server) {
  if (server.name == "sqlite") {
    // The driver makes the file on first use.
    connection_string_ = "Driver={SQLite3};Database=" + dir_.File("odbc.db");
    return;
  }
  const auto cluster = PostgresClusterConnection();
  if (!cluster) return;
  static int counter = 0;
  database_ = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  server_connection_ = *cluster;
  RunOn(server_connection_, "CREATE DATABASE " + database_);
  const size_t at = cluster->find("Database=sorreltest");
  connection_string_ = cluster->substr(0, at) + "Database=" + database_ +
                       cluster->substr(at + std::string("Database=sorreltest").size());
}

OdbcTestDatabase::~OdbcTestDatabase() {
  if (database_.empty()) return;
  try {
    RunOn(server_connection_, "DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
  } catch (...) {
    // The cluster goes with the run anyway.
  }
}

}  // namespace sorrel::testing
