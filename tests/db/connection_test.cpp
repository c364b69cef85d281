/*
 * Checks the database connection: it opens at the first statement, picks a backend from the
 * connection string, shows each statement to an observer and refuses statements that contain a
 * NUL. A failed open leaves it closed so the next statement tries again, and setting a new
 * connection string closes an open connection.
 */
#include "db/connection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "frame/error.h"
#include "refdb/reference_database.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorrel::db {
namespace {

using testing::FakeEnv;
using testing::TempDir;
using testing::TestDatabase;

// Uses stat so the check does not create or open the file it looks for.
bool Exists(const std::string& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0;
}

// Runs a trivial query to force an open and returns the DatabaseError text, or "no error" when it
// opens.
std::string OpenError(Connection& cn) {
  try {
    cn.OpenQuery("select 1", true);
  } catch (const DatabaseError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ConnectionTest, OpensAtTheFirstStatementAndRetriesAfterAFailure) {
  TempDir dir;
  FakeEnv env(dir.path(), dir.path());
  const std::string file = dir.File("later.db");
  Connection cn(env);
  cn.SetConnectionString(refdb::ConnectionStringFor(file));
  EXPECT_FALSE(cn.Connected());
  EXPECT_EQ(cn.ConnectionString(), "Data Source=" + file);

  // The error names the file, and the missing file is not created, so the same connection can open
  // it once it exists.
  EXPECT_NE(OpenError(cn).find(file), std::string::npos);
  EXPECT_FALSE(cn.Connected());
  EXPECT_FALSE(Exists(file)) << "a missing database file must not be created";

  refdb::CreateReferenceDatabase(file);
  EXPECT_EQ(cn.OpenQuery("select 1", true)->Field(0).AsInteger(), 1);
  EXPECT_TRUE(cn.Connected());

  cn.SetConnectionString("Data Source=" + dir.File("other.db"));
  EXPECT_FALSE(cn.Connected());
}

TEST(ConnectionTest, ConnectionStringChoosesTheBackend) {
  TestDatabase db;
  struct Case {
    std::string text;
    std::string error;  // part of the message; "" when it opens
  };
  // Strings naming no data source, including one with another Provider, fail before any connect,
  // Driver and DSN strings fail at the ODBC driver manager, and a SQLite provider with a quoted,
  // blank-padded Data Source opens.
  const Case cases[] = {
      {"", "Connection string names no database"},
      {"Workstation ID=x", "Connection string names no database"},
      {"Provider=Other;Data Source=" + db.file(), "Connection string names no database"},
      // ODBC strings go to the driver manager, which knows neither of these.
      {"Driver={No Such ODBC Driver};Server=x", "Cannot connect to the database"},
      {"DSN=sorrel_no_such_dsn", "Cannot connect to the database"},
      {"Data Source=" + db.file(), ""},
      {" provider = SQLite ; DATA SOURCE = \"" + db.file() + "\" ;", ""},
  };
  for (const auto& c : cases) {
    Connection cn(db.env());
    cn.SetConnectionString(c.text);
    const std::string error = OpenError(cn);
    if (c.error.empty()) {
      EXPECT_EQ(error, "no error") << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
  }
}

TEST(ConnectionTest, ObserverSeesEveryStatementInOrder) {
  TestDatabase db;
  std::vector<std::string> seen;
  db.cn().SetStatementObserver([&](const std::string& text) { seen.push_back(text); });
  db.cn().OpenQuery("select 1", true);
  db.cn().ExecuteStatement("delete from Folders");
  // The call fails for want of an EventID, yet the observer already saw "EXEC uspEventLog;1", so
  // statements are shown before they run.
  EXPECT_THROW(db.cn().RunProcedure("uspEventLog;1", {}, false), DatabaseError);  // no EventID
  EXPECT_EQ(seen, (std::vector<std::string>{"select 1", "delete from Folders", "EXEC uspEventLog;1"}));
}

TEST(ConnectionTest, DebugModeMessagesGoToTheSink) {
  TestDatabase db;
  std::vector<std::string> messages;
  // A message sent before any sink is set is discarded, not kept for a sink set later.
  db.cn().DebugModeMessage("dropped without a sink");
  db.cn().SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  db.cn().DebugModeMessage("shown");
  EXPECT_EQ(messages, std::vector<std::string>{"shown"});
}

TEST(ConnectionTest, AStatementHoldingNulIsRefusedNotRunCutShort) {
  TestDatabase db(TestDatabase::Content::kDemo);
  // The lengths 44 and 36 keep the text after the NUL in each string; the unchanged count shows
  // neither statement ran.
  const std::string documents = db.Scalar("select count(*) from Documents");
  // Cut at the NUL, this would delete every document.
  EXPECT_THROW(db.cn().ExecuteStatement(std::string("delete from Documents where 1 = 1\0 and 1 = 0", 44)),
               DatabaseError);
  EXPECT_THROW(db.cn().OpenQuery(std::string("select 1 from Documents\0 where 1 = 0", 36), true),
               DatabaseError);
  EXPECT_EQ(db.Scalar("select count(*) from Documents"), documents);
}

}  // namespace
}  // namespace sorrel::db
