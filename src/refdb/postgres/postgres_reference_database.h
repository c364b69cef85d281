// The reference database on a PostgreSQL server, reached through the ODBC backend: the
// statements of src/refdb/postgres/schema.sql, compatibility.sql and procedures.sql (compiled
// in), run in one transaction into an empty database. What `sorrel-host init-db` does; an
// administrator may run the same files with psql instead.
// Thread safety: as the connection given (one thread at a time).
#pragma once

#include <string>
#include <vector>

namespace sorrel::db {
class Connection;
}

namespace sorrel::refdb {

// The texts of the three files.
extern const char* const kPostgresSchemaSql;
extern const char* const kPostgresCompatibilitySql;
extern const char* const kPostgresProceduresSql;

// Every statement of the three files, in the order they run.
std::vector<std::string> PostgresReferenceStatements();

// Creates the reference database in the database that cn's connection string names, then
// runs the statements of rows (the demo rows, say), whole or not at all. Throws DatabaseError when the database holds the reference
// tables already (a second init never touches a site's data) or the server refuses a
// statement (the message names the statement's start).
void CreatePostgresReferenceDatabase(db::Connection& cn, const std::vector<std::string>& rows = {});

// Runs the statements in one transaction: all or nothing. Throws DatabaseError.
void RunInTransaction(db::Connection& cn, const std::vector<std::string>& statements);

}  // namespace sorrel::refdb
