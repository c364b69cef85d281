// The T-SQL shims of the embedded database: any statement text translates, and runs (read
// only, with a bounded amount of work) against a small database with the T-SQL functions
// registered, without fault.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "db/sqlite/tsql_dialect.h"
#include "frame/env.h"
#include "fuzz_check.h"

using sorrel::fuzz::FuzzCheck;

namespace {

// Allows reading and calling functions; refuses every change, ATTACH and PRAGMA, so every
// run meets the same database.
int ReadOnly(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

int StopAfterWork(void* budget) { return --*static_cast<int*>(budget) < 0; }

struct Database {
  sqlite3* db = nullptr;
  sorrel::db::TsqlFunctionContext context{&sorrel::Env::Default(), "FUZZ-HOST"};
  int budget = 0;

  Database() {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE Contacts (ContactID TEXT, Firstname TEXT, Lastname TEXT, "
                 "Title TEXT, Department TEXT);"
                 "INSERT INTO Contacts VALUES ('20150101000000001','Anna','Berg','Dr.','QM'),"
                 "(NULL,NULL,NULL,NULL,NULL);",
                 nullptr, nullptr, nullptr);
    sorrel::db::RegisterTsqlFunctions(db, &context);
    sqlite3_set_authorizer(db, ReadOnly, nullptr);
    sqlite3_progress_handler(db, 100, StopAfterWork, &budget);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 100000);
  }
};

void Run(Database& database, const std::string& sql) {
  database.budget = 100;  // times 100 virtual machine steps
  const char* tail = sql.c_str();
  const char* end = tail + sql.size();
  while (tail < end) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database.db, tail, static_cast<int>(end - tail), &statement, &tail) !=
        SQLITE_OK) {
      return;
    }
    if (statement == nullptr) return;
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Database database;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string sql = sorrel::db::TranslateTsql(text);
  FuzzCheck(sql.size() <= text.size(), "the translation never lengthens a statement");
  Run(database, sql);

  const std::string name = sorrel::db::FormatContactName(text, "Anna", "Berg", "", "QM");
  FuzzCheck(name.empty() || (name.front() != ' ' && name.back() != ' '), "names are trimmed");
  return 0;
}
