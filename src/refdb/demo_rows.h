// DemoRows: where the demo rows of the reference database go. The rows are written once, in
// demo_data.cpp, for every backend: the embedded database binds them (CreateDemoDatabase),
// PostgreSQL gets them as an SQL script (demo_postgres.h). A writer is used by one thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/value.h"

namespace sorrel {
class Env;
}

namespace sorrel::refdb {

// Column name and value, in the order they are written.
using Columns = std::vector<std::pair<std::string, db::Value>>;

class DemoRows {
 public:
  virtual ~DemoRows() = default;
  virtual void Insert(const std::string& table, const Columns& columns) = 0;
  // A statement with "?" for each bound value, in order (no "?" inside its literals).
  virtual void Exec(const std::string& sql, const std::vector<db::Value>& binds) = 0;
};

// Every demo row, dates from env's clock. Rows whose ids the database would count (identity
// columns) are written with their ids, the same on every backend.
void WriteDemoRows(DemoRows& rows, Env& env);

}  // namespace sorrel::refdb
