// The reference database: the embedded SQLite database that stands in for the system's SQL
// Server database. Its schema (schema.sql, compiled in) holds every table, view and column
// the components use; its stored procedures are C++ handlers (procedures.cpp, one
// registration function per area). The demo database adds a first set of rows.
//
// All functions are thread-safe; each call works on its own connection.
#pragma once

#include <string>

#include "db/sqlite/procedure_registry.h"

namespace sorrel {
class Env;
}

namespace sorrel::refdb {

// The schema text (schema.sql).
extern const char* const kSchemaSql;

// Makes a fresh database file with the schema. Throws DatabaseError when the file exists or
// cannot be made.
void CreateReferenceDatabase(const std::string& file);

// "Data Source=<file>".
std::string ConnectionStringFor(const std::string& file);

// The stored procedures of the reference database, built once.
const db::ProcedureRegistry& ReferenceProcedures();

// Makes ReferenceProcedures the procedures of every embedded database that a connection
// string opens. The host calls it once at start, before any connection opens.
void UseReferenceProcedures();

// A fresh database with the schema and the demo rows (demo_data.cpp); dates from env's clock.
// Throws DatabaseError when the file exists or cannot be made.
void CreateDemoDatabase(const std::string& file, Env& env);

}  // namespace sorrel::refdb
