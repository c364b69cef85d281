// TestDatabase: the fixture of every test that needs the database. A temporary folder with
// a FakeEnv whose host and log folders lie inside it (both made), a fresh reference database
// (with the demo rows when asked), its connection string, and a Connection on it. One test
// thread.
//
// The database is an embedded database file in the folder, or, when the run says so
// (SORREL_TEST_BACKEND=postgresql, see pg_test_cluster.h), a fresh PostgreSQL database of
// the test cluster made from the reference database's SQL files: CTest runs the member tests
// once on each. On PostgreSQL the server's clock, not the FakeEnv's, dates what the
// database's own functions write (GetDate(), the procedures' dates and ids).
#pragma once

#include <memory>
#include <string>

#include "db/connection.h"
#include "support/fake_env.h"
#include "support/pg_test_cluster.h"
#include "support/temp_dir.h"

namespace sorrel::testing {

class TestDatabase {
 public:
  enum class Content { kEmpty, kDemo };

  explicit TestDatabase(Content content = Content::kEmpty);
  ~TestDatabase();

  FakeEnv& env() { return env_; }
  db::Connection& cn() { return cn_; }
  const TempDir& dir() const { return dir_; }
  // The embedded database's file (none on PostgreSQL).
  const std::string& file() const { return file_; }
  bool OnPostgres() const { return pg_ != nullptr; }
  // Why a test of the dates the database writes itself runs only on the embedded database.
  static constexpr const char* kServerClock =
      "the dates the database writes come from the server's clock, not the test's";
  const std::string& connection_string() const { return connection_string_; }

  // Runs a statement on the test's connection (throws on failure).
  void Exec(const std::string& sql) { cn_.ExecuteStatement(sql); }
  // The first field of the first row as text ("" without a row); throws on failure.
  std::string Scalar(const std::string& sql);
  // Every row of the query: its fields as text (NULL as "", date-times as
  // "yyyy-mm-dd hh:nn:ss.zzz", blobs as their bytes) joined by field_separator, each row
  // followed by row_end. The same on every backend, with no SQL concatenation or aggregates.
  std::string Rows(const std::string& sql, const std::string& field_separator = "|",
                   const std::string& row_end = "\n");
  // The bytes as a literal of the backend's SQL (X'...' or '\\x...'::bytea).
  std::string BlobLiteral(const std::string& bytes) const;
  // From now on every update of table (of column, when not empty) fails with message, as a
  // full disk or a locked row would: a trigger in the backend's own dialect.
  void RefuseUpdates(const std::string& table, const std::string& column, const std::string& message);
  // Switches debug mode on ("debug.id" in the host folder) or off.
  void SetDebugMode(bool on);

 private:
  TempDir dir_;
  FakeEnv env_;
  std::string file_;
  std::unique_ptr<PgTestDatabase> pg_;
  std::string connection_string_;
  db::Connection cn_;
};

}  // namespace sorrel::testing
