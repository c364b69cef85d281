// TestDatabase: the fixture of every test that needs the database. A temporary folder with
// a FakeEnv whose host and log folders lie inside it (both made), a fresh reference database
// file there (with the demo rows when asked), its connection string, and a Connection on it.
// One test thread.
#pragma once

#include <string>

#include "db/connection.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace sorrel::testing {

class TestDatabase {
 public:
  enum class Content { kEmpty, kDemo };

  explicit TestDatabase(Content content = Content::kEmpty);

  FakeEnv& env() { return env_; }
  db::Connection& cn() { return cn_; }
  const TempDir& dir() const { return dir_; }
  const std::string& file() const { return file_; }
  const std::string& connection_string() const { return connection_string_; }

  // Runs a statement on the test's connection (throws on failure).
  void Exec(const std::string& sql) { cn_.ExecuteStatement(sql); }
  // The first field of the first row as text ("" without a row); throws on failure.
  std::string Scalar(const std::string& sql);
  // Switches debug mode on ("debug.id" in the host folder) or off.
  void SetDebugMode(bool on);

 private:
  TempDir dir_;
  FakeEnv env_;
  std::string file_;
  std::string connection_string_;
  db::Connection cn_;
};

}  // namespace sorrel::testing
