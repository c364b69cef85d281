#include "db/backend.h"

#include "frame/ascii_case.h"
#include "db/connection_string.h"
#include "db/odbc/odbc_backend.h"
#include "db/odbc/odbc_connection_string.h"
#include "db/sqlite/procedure_registry.h"
#include "db/sqlite/sqlite_backend.h"
#include "frame/error.h"

namespace sorrel::db {

std::unique_ptr<Backend> OpenBackend(const std::string& connection_string, Env& env) {
  const ConnectionString parts(connection_string);
  if (NamesOdbcDatabase(parts)) return std::make_unique<OdbcBackend>(connection_string);
  const std::string provider = LowerAscii(parts.Get("Provider").value_or("sqlite"));
  const std::string file = parts.Get("Data Source").value_or("");
  if (file.empty() || provider != "sqlite") {
    throw DatabaseError("Connection string names no database");
  }
  return std::make_unique<SqliteBackend>(file, parts.Get("Workstation ID").value_or(""), env,
                                         EmbeddedProcedures());
}

}  // namespace sorrel::db
