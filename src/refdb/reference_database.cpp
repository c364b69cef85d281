#include "refdb/reference_database.h"

#include <cstdio>

#include "db/sqlite/sqlite_database.h"
#include "frame/env.h"

namespace sorrel::refdb {

void CreateReferenceDatabase(const std::string& file) {
  // Open fails before creating anything when the file exists; past it, the file is ours.
  auto database = db::SqliteDatabase::Open(file, db::SqliteDatabase::OpenMode::kCreate,
                                           Env::Default(), std::string());
  try {
    database->ExecScript(std::string("BEGIN;\n") + kSchemaSql + "\nCOMMIT;");
  } catch (...) {
    std::remove(file.c_str());  // no half-made database stays behind
    throw;
  }
}

std::string ConnectionStringFor(const std::string& file) { return "Data Source=" + file; }

}  // namespace sorrel::refdb
