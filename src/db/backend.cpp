/*
 * Picks and opens the engine behind a connection string. Each entry point parses the text into a
 * ConnectionString. NamesOdbcDatabase is tested first, and only when it declines does EmbeddedFile
 * look for an SQLite file. All three public functions share EmbeddedFile, so they agree on which
 * strings mean an embedded database.
 */
#include "db/backend.h"

#include "frame/ascii_case.h"
#include "db/connection_string.h"
#include "db/odbc/odbc_backend.h"
#include "db/odbc/odbc_connection_string.h"
#include "db/sqlite/procedure_registry.h"
#include "db/sqlite/sqlite_backend.h"
#include "db/sqlite/sqlite_database.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// A missing Provider counts as sqlite and is compared lower-cased, so "Provider=SQLite" and no
// provider both pass. "Data Source=a.db;Provider=Oracle", an ODBC string or an empty Data Source
// yield nothing.
std::optional<std::string> EmbeddedFile(const ConnectionString& parts) {
  const std::string provider = LowerAscii(parts.Get("Provider").value_or("sqlite"));
  const std::string file = parts.Get("Data Source").value_or("");
  if (NamesOdbcDatabase(parts) || file.empty() || provider != "sqlite") return std::nullopt;
  return file;
}

}  // namespace

std::optional<std::string> EmbeddedDatabaseFile(const std::string& connection_string) {
  return EmbeddedFile(ConnectionString(connection_string));
}

std::shared_ptr<void> HoldDatabaseOpen(const std::string& connection_string, Env& env) {
  const std::optional<std::string> file = EmbeddedFile(ConnectionString(connection_string));
  // Other backends get nullptr, so the caller holds nothing.
  if (!file) return nullptr;
  auto database = SqliteDatabase::Open(*file, SqliteDatabase::OpenMode::kExisting, env, std::string());
  database->Query("SELECT count(*) FROM sqlite_master");  // takes its place in the shared log index
  return database;
}

std::unique_ptr<Backend> OpenBackend(const std::string& connection_string, Env& env) {
  const ConnectionString parts(connection_string);
  if (NamesOdbcDatabase(parts)) return std::make_unique<OdbcBackend>(connection_string);
  const std::optional<std::string> file = EmbeddedFile(parts);
  // Reached when the string is neither ODBC nor names an SQLite file.
  if (!file) throw DatabaseError("Connection string names no database");
  // An absent Workstation ID is passed as "".
  return std::make_unique<SqliteBackend>(*file, parts.Get("Workstation ID").value_or(""), env,
                                         EmbeddedProcedures());
}

}  // namespace sorrel::db
