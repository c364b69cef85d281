#include "refdb/reference_database.h"

#include "db/sqlite/sqlite_database.h"
#include "frame/env.h"

namespace sorrel::refdb {

void CreateReferenceDatabase(const std::string& file) {
  auto database = db::SqliteDatabase::Open(file, db::SqliteDatabase::OpenMode::kCreate,
                                           Env::Default(), std::string());
  database->ExecScript(std::string("BEGIN;\n") + kSchemaSql + "\nCOMMIT;");
}

std::string ConnectionStringFor(const std::string& file) { return "Data Source=" + file; }

}  // namespace sorrel::refdb
