// The demo rows of the reference database for PostgreSQL: the rows of demo_data.cpp as an SQL
// script of literal statements (contents as bytea hex literals) that psql can run as well,
// and the demo database made from it. Thread safety: as the connection given.
#pragma once

#include <string>
#include <vector>

namespace sorrel {
class Env;
}
namespace sorrel::db {
class Connection;
}

namespace sorrel::refdb {

// Every demo row as INSERT (and UPDATE) statements, then the identity columns moved past the
// ids written. Dates from env's clock.
std::vector<std::string> PostgresDemoStatements(Env& env);

// The same as one script: a transaction that psql runs with -f.
std::string PostgresDemoScript(Env& env);

// Creates the reference database with the demo rows in the (empty) database cn names, in
// one transaction. Throws DatabaseError as CreatePostgresReferenceDatabase.
void CreatePostgresDemoDatabase(db::Connection& cn, Env& env);

}  // namespace sorrel::refdb
