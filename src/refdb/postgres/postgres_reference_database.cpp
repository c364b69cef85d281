/*
 * Builds the reference database on a PostgreSQL server. The three compiled-in scripts are split
 * into statements, the caller's row statements are appended, and everything runs between BEGIN and
 * COMMIT. A check for an existing Documents table comes first and refuses to change a database
 * that already has one.
 */
#include "refdb/postgres/postgres_reference_database.h"

#include "db/connection.h"
#include "frame/error.h"
#include "refdb/postgres/sql_script.h"

namespace sorrel::refdb {
namespace {

// The first line of a statement, for an error message.
std::string Opening(const std::string& statement) {
  // The statement is cut at its first newline, and a line longer than 80 characters is cut to 80
  // and followed by "...".
  const std::string line = statement.substr(0, statement.find('\n'));
  return line.size() > 80 ? line.substr(0, 80) + "..." : line;
}

}  // namespace

std::vector<std::string> PostgresReferenceStatements() {
  std::vector<std::string> statements;
  // The statements keep the order of the scripts: schema, then compatibility, then procedures.
  for (const char* script : {kPostgresSchemaSql, kPostgresCompatibilitySql, kPostgresProceduresSql}) {
    for (std::string& statement : SplitSqlScript(script)) statements.push_back(std::move(statement));
  }
  return statements;
}

void RunInTransaction(db::Connection& cn, const std::vector<std::string>& statements) {
  cn.ExecuteStatement("BEGIN");
  try {
    for (const std::string& statement : statements) {
      try {
        cn.ExecuteStatement(statement);
      } catch (const DatabaseError& e) {
        // The statement's opening is added to the server's message, and the outer catch then rolls
        // the transaction back.
        throw DatabaseError(std::string(e.what()) + " (in: " + Opening(statement) + ")");
      }
    }
    cn.ExecuteStatement("COMMIT");
  } catch (...) {
    // A failed ROLLBACK is swallowed so that the bare throw below passes on the original error,
    // not the rollback error.
    try {
      cn.ExecuteStatement("ROLLBACK");
    } catch (const DatabaseError&) {
      // The connection is gone: the server rolled back with it.
    }
    throw;
  }
}

void CreatePostgresReferenceDatabase(db::Connection& cn, const std::vector<std::string>& rows) {
  // to_regclass returns NULL when no relation of that name exists, so the query answers 0 for an
  // empty database and 1 for one that already has the table.
  auto existing =
      cn.OpenQuery("SELECT CASE WHEN to_regclass('documents') IS NULL THEN 0 ELSE 1 END", true);
  if (!existing->Eof() && existing->Field(0).AsInteger() == 1) {
    throw DatabaseError(
        "The database holds a reference database already (table Documents): nothing was changed");
  }
  std::vector<std::string> statements = PostgresReferenceStatements();
  statements.insert(statements.end(), rows.begin(), rows.end());
  RunInTransaction(cn, statements);
}

}  // namespace sorrel::refdb
