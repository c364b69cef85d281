/*
 * Checks the SQL helper functions against a real test database. The fixture seeds three rows of
 * SetServerList and collects the connection's debug messages in a vector, so each test can check
 * both the returned value and what was reported. The plain string and integer readers fold NULL, a
 * missing row and a failed statement into fixed fallback values. The Try and OrThrow variants keep
 * a failure apart from an empty answer. Debug mode is toggled during tests to show which helpers
 * report, and the quoting helper is checked on its own at the end.
 */
#include "common/sql_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/sql_quote.h"
#include "db/connection.h"
#include "db/stored_proc.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

using testing::TestDatabase;

class SqlToolsTest : public ::testing::Test {
 protected:
  SqlToolsTest() {
    // The three rows cover NULL in both columns, a negative number with blanks and a tab around
    // the text, and an ordinary pair, which is what the case tables below probe.
    db_.Exec("insert into SetServerList (id, iVal, cVal) values (1, NULL, NULL)");
    db_.Exec("insert into SetServerList (id, iVal, cVal) values (2, -1, '  padded\t')");
    db_.Exec("insert into SetServerList (id, iVal, cVal) values (3, 42, 'letters')");
    // Capturing messages lets a test count exactly which calls reported; without a sink such
    // messages are dropped, as the connection test shows.
    db_.cn().SetMessageSink([this](const std::string& text) { messages_.push_back(text); });
  }

  TestDatabase db_;
  std::vector<std::string> messages_;
};

TEST_F(SqlToolsTest, GetStringReadsTheFirstFieldTrimmed) {
  // Only the first column of the first row counts, so the two-column query gives "42" and the
  // descending order gives the row with id 3; leading and trailing blanks and the tab are trimmed.
  const std::pair<const char*, const char*> cases[] = {
      {"select cVal from SetServerList where id = 2", "padded"},
      {"select iVal, cVal from SetServerList where id = 3", "42"},
      {"select cVal from SetServerList where id = 1", ""},    // NULL
      {"select cVal from SetServerList where id = 99", ""},   // no row
      {"select cVal from SetServerList order by id desc", "letters"},
      {"select x from nowhere", ""},                    // an error
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(SQLGetString(db_.cn(), sql), expected) << sql;
}

TEST_F(SqlToolsTest, GetIntegerFailureValues) {
  // NULL and no row both give 0, while text that is no number, 4294967296 (one past the 32-bit
  // unsigned range) and a failed statement all give -1.
  const std::pair<const char*, int32_t> cases[] = {
      {"select iVal from SetServerList where id = 3", 42},
      {"select iVal from SetServerList where id = 1", 0},    // NULL
      {"select iVal from SetServerList where id = 99", 0},   // no row
      {"select cVal from SetServerList where id = 3", -1},   // letters
      {"select iVal from SetServerList where id = 2", -1},   // a stored -1 looks the same
      {"select 4294967296", -1},                            // beyond 32 bits
      {"select x from nowhere", -1},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(SQLGetInteger(db_.cn(), sql), expected) << sql;
}

TEST_F(SqlToolsTest, ExecuteReportsSuccess) {
  // The read back through the same connection shows the update took effect; an unknown table makes
  // SQLExecute return false rather than throw.
  EXPECT_TRUE(SQLExecute(db_.cn(), "update SetServerList set iVal = 7 where id = 1"));
  EXPECT_EQ(SQLGetInteger(db_.cn(), "select iVal from SetServerList where id = 1"), 7);
  EXPECT_FALSE(SQLExecute(db_.cn(), "update Nowhere set x = 1"));
}

TEST_F(SqlToolsTest, ExecuteConStrRunsOnAConnectionOfItsOwn) {
  // The helper opens its own connection from the environment and string, and the insert is visible
  // through the fixture's connection afterwards; an unknown table, an empty string, a missing file
  // and a DSN all give false.
  EXPECT_TRUE(SQLExecuteConStr(db_.env(), db_.connection_string(),
                               "insert into Folders (FolderID) values ('f')"));
  EXPECT_EQ(SQLGetString(db_.cn(), "select FolderID from Folders"), "f");
  EXPECT_FALSE(SQLExecuteConStr(db_.env(), db_.connection_string(), "insert into Nowhere values (1)"));
  EXPECT_FALSE(SQLExecuteConStr(db_.env(), "", "insert into Folders (FolderID) values ('g')"));
  EXPECT_FALSE(SQLExecuteConStr(db_.env(), "Data Source=" + db_.dir().File("none.db"),
                                "insert into Folders (FolderID) values ('g')"));
  EXPECT_FALSE(SQLExecuteConStr(db_.env(), "DSN=ulx", "insert into Folders (FolderID) values ('g')"));
}

TEST_F(SqlToolsTest, DebugModeMessagesOnlyFromGetStringAndExecute) {
  db_.SetDebugMode(true);
  EXPECT_TRUE(IsDebugMode(db_.env()));
  SQLGetString(db_.cn(), "select x from nowhere");
  SQLExecute(db_.cn(), "update Nowhere set x = 1");
  // Of the four failing calls only SQLGetString and SQLExecute report; SQLGetInteger and
  // SQLExecuteConStr stay silent, and the successful query adds nothing.
  SQLGetInteger(db_.cn(), "select x from nowhere");
  SQLExecuteConStr(db_.env(), "", "update Nowhere set x = 1");
  SQLGetString(db_.cn(), "select 'fine'");
  ASSERT_EQ(messages_.size(), 2u);
  // The backend's own message, then the statement for the statement that failed.
  const std::string missing = db_.OnPostgres() ? "[42P01] ERROR: relation \"nowhere\" does not exist;\n"
                                                 "Error while executing the query"
                                               : "no such table: nowhere";
  // The backend decides the wording: the PostgreSQL text folds the table name to lower case, while
  // SQLite repeats it as written, hence "nowhere" here and "Nowhere" for the update.
  EXPECT_EQ(messages_[0], missing);
  // The execute report appends " - " and the statement, while the string read reports the backend
  // message alone.
  EXPECT_EQ(messages_[1], (db_.OnPostgres() ? missing : "no such table: Nowhere") +
                              " - update Nowhere set x = 1");

  // IsDebugMode is consulted on each call, so turning it off silences the very next failing
  // execute.
  db_.SetDebugMode(false);  // looked up anew each time
  EXPECT_FALSE(IsDebugMode(db_.env()));
  SQLExecute(db_.cn(), "update Nowhere set x = 1");
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(SqlToolsTest, TheCheckedVariantsTellAFailureFromAnEmptyAnswerAndReportLikeTheOthers) {
  // Starting from "stale" shows that both a NULL answer and a failure overwrite the output with an
  // empty string; the failure text argument is optional.
  std::string value = "stale";
  std::string failure;
  EXPECT_TRUE(SQLTryGetString(db_.cn(), "select cVal from SetServerList where id = 1", value, &failure));
  EXPECT_EQ(value, "");  // NULL: an empty answer, no failure
  EXPECT_TRUE(SQLTryGetString(db_.cn(), "select cVal from SetServerList where id = 2", value));
  EXPECT_EQ(value, "padded");
  EXPECT_FALSE(SQLTryGetString(db_.cn(), "select x from nowhere", value, &failure));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(failure.empty());
  EXPECT_TRUE(messages_.empty());  // not in debug mode

  // In debug mode the checked variants report like the others: the Try read once, and the throwing
  // execute before it throws, with the statement appended.
  db_.SetDebugMode(true);
  EXPECT_FALSE(SQLTryGetString(db_.cn(), "select x from nowhere", value));
  EXPECT_THROW(SQLExecuteOrThrow(db_.cn(), "update Nowhere set x = 1"), std::exception);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(messages_[1].ends_with(" - update Nowhere set x = 1")) << messages_[1];
}

TEST_F(SqlToolsTest, AFolderNamedLikeTheMarkerIsNoDebugMode) {
  // Debug mode needs a file named debug.id in the host folder; a directory of that name does not
  // switch it on.
  std::filesystem::create_directory(db_.env().HostFolder() + "debug.id");
  EXPECT_FALSE(IsDebugMode(db_.env()));
  SQLExecute(db_.cn(), "update Nowhere set x = 1");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SqlToolsTest, AFailedOpenLeavesTheConnectionClosedAndRetries) {
  // A failed open leaves the connection closed and every helper returns its failure value;
  // restoring the good string lets the next call open, so the failure is not remembered.
  const std::string good = db_.connection_string();
  db_.cn().SetConnectionString("Data Source=" + db_.dir().File("missing.db"));
  EXPECT_EQ(SQLGetString(db_.cn(), "select 1"), "");
  EXPECT_EQ(SQLGetInteger(db_.cn(), "select 1"), -1);
  EXPECT_FALSE(SQLExecute(db_.cn(), "delete from Folders"));
  EXPECT_FALSE(db_.cn().Connected());
  db_.cn().SetConnectionString(good);
  EXPECT_EQ(SQLGetInteger(db_.cn(), "select 1"), 1);
}

TEST_F(SqlToolsTest, DataSetEditAndClose) {
  // DataSetEdit starts editing only on an open, editable result that is not already editing;
  // closed, null and read-only results are left alone, and DataSetClose may be repeated or given a
  // stored procedure that has not been run.
  db_.Exec("insert into Folders (FolderID, Description) values ('f', 'Old')");
  auto result = db_.cn().OpenQuery("select * from Folders", false);
  DataSetEdit(result.get());
  ASSERT_TRUE(result->IsEditing());
  result->SetField("Description", db::Value::Text("New"));
  DataSetEdit(result.get());  // nothing while editing: the change stays
  EXPECT_EQ(result->Field("Description").AsText(), "New");
  result->PostRow();
  DataSetClose(result.get());
  EXPECT_FALSE(result->IsOpen());
  DataSetClose(result.get());
  DataSetEdit(result.get());  // closed: nothing
  DataSetEdit(nullptr);
  EXPECT_EQ(SQLGetString(db_.cn(), "select Description from Folders"), "New");

  auto read_only = db_.cn().OpenQuery("select * from Folders", true);
  EXPECT_NO_THROW(DataSetEdit(read_only.get()));
  EXPECT_FALSE(read_only->IsEditing());

  db::StoredProc proc(db_.cn(), "uspEventLog;1");
  EXPECT_NO_THROW(DataSetClose(proc));
}

TEST(SqlQuoteTest, DoublesInnerQuotes) {
  // Quoted wraps the text in single quotes and doubles each inner quote, so two adjacent quotes
  // become four and an empty string becomes two quote marks.
  EXPECT_EQ(Quoted(""), "''");
  EXPECT_EQ(Quoted("abc"), "'abc'");
  EXPECT_EQ(Quoted("O'Neil''s"), "'O''Neil''''s'");
}

}  // namespace
}  // namespace sorrel
