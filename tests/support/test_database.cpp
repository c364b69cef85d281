/*
 * Builds each test's database fixture. The constructor makes the host and log folders, then either
 * clones a PostgreSQL template or creates an embedded file with empty or demo content, and finally
 * points the Connection at it. The query helpers read rows as text through that connection. The
 * SQL-building helpers choose the PostgreSQL or the embedded dialect from OnPostgres.
 */
#include "support/test_database.h"

#include <sys/stat.h>

#include <cstdio>

#include "refdb/reference_database.h"

namespace sorrel::testing {

// Members are initialised in declaration order with dir_ first, so dir_.File already has the
// folder's path when env_ and file_ are built.
TestDatabase::TestDatabase(Content content)
    : env_(dir_.File("host/"), dir_.File("log/")),
      file_(dir_.File("reference.db")),
      connection_string_(refdb::ConnectionStringFor(file_)),
      cn_(env_) {
  // Both folders sit directly in the fresh folder, so a single mkdir each is enough.
  mkdir(env_.HostFolder().c_str(), 0755);
  mkdir(env_.LogFolder().c_str(), 0755);
  if (TestsUsePostgres()) {
    pg_ = std::make_unique<PgTestDatabase>(content == Content::kDemo ? "sorrel_demo" : "sorrel_reference");
    // file_ is cleared so that file() reports no embedded file on PostgreSQL.
    file_.clear();
    connection_string_ = pg_->connection_string();
  } else if (content == Content::kDemo) {
    refdb::CreateDemoDatabase(file_, env_);
  } else {
    refdb::CreateReferenceDatabase(file_);
  }
  cn_.SetConnectionString(connection_string_);
}

TestDatabase::~TestDatabase() { cn_.Close(); }  // before the database is dropped

std::string TestDatabase::Scalar(const std::string& sql) {
  auto result = cn_.OpenQuery(sql, true);
  // No row and an empty first field both give "".
  return result->Eof() ? std::string() : result->Field(0).AsText();
}

std::string TestDatabase::Rows(const std::string& sql, const std::string& field_separator,
                               const std::string& row_end) {
  std::string out;
  for (auto rows = cn_.OpenQuery(sql, true); !rows->Eof(); rows->Next()) {
    for (int i = 0; i < rows->FieldCount(); ++i) {
      // Separators go only between fields; e.g. the rows (1, a) and (2, b) give "1|a\n2|b\n".
      if (i > 0) out += field_separator;
      out += rows->Field(i).AsText();
    }
    out += row_end;
  }
  return out;
}

std::string TestDatabase::BlobLiteral(const std::string& bytes) const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    // Each byte becomes two upper-case hex digits, high nibble first: 0xA7 gives "A7".
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return OnPostgres() ? "'\\x" + hex + "'::bytea" : "X'" + hex + "'";
}

void TestDatabase::RefuseUpdates(const std::string& table, const std::string& column,
                                 const std::string& message) {
  const std::string name = "refuse_" + table;
  // With an empty column the trigger fires on every update of the table.
  const std::string of_column = column.empty() ? "" : " OF " + column;
  if (!OnPostgres()) {
    Exec("CREATE TRIGGER " + name + " BEFORE UPDATE" + of_column + " ON " + table +
         " BEGIN SELECT RAISE(ABORT, '" + message + "'); END");
    return;
  }
  // A PostgreSQL trigger has to call a function, so a plpgsql function with the same name is
  // created first and raises the message.
  Exec("CREATE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '" +
       message + "'; END $$");
  Exec("CREATE TRIGGER " + name + " BEFORE UPDATE" + of_column + " ON " + table +
       " FOR EACH ROW EXECUTE FUNCTION " + name + "()");
}

void TestDatabase::SetDebugMode(bool on) {
  // HostFolder ends in "/", so the marker lands directly in the host folder.
  const std::string marker = env_.HostFolder() + "debug.id";
  if (on) {
    WriteFileBytes(marker, "");
  } else {
    // The result of remove is ignored, so switching off when the marker is already gone does
    // nothing.
    std::remove(marker.c_str());
  }
}

}  // namespace sorrel::testing
