// Stored procedures, server errors and concurrent connections on the ODBC backend, against
// the PostgreSQL server: small PL/pgSQL functions play the procedures.
#include <gtest/gtest.h>

#include <thread>

#include "db/connection.h"
#include "db/odbc/odbc_test_servers.h"
#include "db/stored_proc.h"
#include "frame/error.h"
#include "support/fake_env.h"

namespace sorrel::testing {
namespace {

// SetUp runs these in order. The table and its three rows come first, and the PL/pgSQL functions
// read or update Docs when called.
constexpr const char* kFunctions[] = {
    "CREATE TABLE Docs (id integer PRIMARY KEY, title varchar(100), content bytea)",
    "INSERT INTO Docs VALUES (1, 'Handbuch', NULL), (2, 'Hausordnung', NULL), (3, 'Preisliste', NULL)",
    "CREATE FUNCTION add_days(start_day integer, days integer) RETURNS integer AS $$ "
    "BEGIN RETURN start_day + days; END $$ LANGUAGE plpgsql",
    "CREATE FUNCTION docs_like(pattern varchar) RETURNS TABLE(id integer, title varchar) AS $$ "
    "BEGIN RETURN QUERY SELECT d.id, d.title FROM Docs d WHERE d.title LIKE pattern ORDER BY d.id; "
    "END $$ LANGUAGE plpgsql",
    "CREATE FUNCTION store_content(doc integer, data bytea) RETURNS integer AS $$ "
    "BEGIN UPDATE Docs SET content = data WHERE id = doc; RETURN length(data); END $$ "
    "LANGUAGE plpgsql",
    "CREATE FUNCTION refuse(reason varchar) RETURNS integer AS $$ "
    "BEGIN RAISE EXCEPTION 'refused: %', reason; END $$ LANGUAGE plpgsql",
};

class OdbcProcedureTest : public ::testing::Test {
 protected:
  // Every test starts on a fresh database holding the table, the three rows and the four
  // functions.
  void SetUp() override {
    if (!database_.available()) GTEST_SKIP() << "the PostgreSQL cluster is not set up for this run";
    cn_.SetConnectionString(database_.connection_string());
    for (const char* sql : kFunctions) cn_.ExecuteStatement(sql);
  }

  OdbcTestDatabase database_{PostgresOdbcServer()};
  FakeEnv env_{"/nonexistent/", "/nonexistent/"};
  db::Connection cn_{env_};
};

TEST_F(OdbcProcedureTest, ParameterListComesFromTheServerAndTheReturnValueAfterExecute) {
  // Refresh asks the server for the list. Slot 0 is the return value, and the arguments follow
  // with an "@" before their declared names.
  db::StoredProc procedure(cn_, "add_days;1");
  procedure.Refresh();
  ASSERT_EQ(procedure.ParamCount(), 3);
  EXPECT_EQ(procedure.Param(0).direction, db::ParamDirection::kReturnValue);
  EXPECT_EQ(procedure.Param(1).name, "@start_day");
  EXPECT_EQ(procedure.Param(2).type, db::ParamType::kInt32);
  // The text "40" is converted to the integer argument, and "@days" is found by name. Execute then
  // gives 40 + 2 = 42, both as ReturnValue and as parameter 0.
  procedure.SetParam(1, db::Value::Text("40"));  // converted to the declared type
  procedure.SetParam("@days", db::Value::Integer(2));
  procedure.Execute();
  EXPECT_EQ(procedure.ReturnValue(), 42);
  EXPECT_EQ(procedure.ParamValue(0).AsInteger(), 42);

  // Refresh on a name the server does not know throws, before any Execute.
  db::StoredProc unknown(cn_, "dbo.noSuchProcedure;1");
  EXPECT_THROW(unknown.Refresh(), DatabaseError);
}

TEST_F(OdbcProcedureTest, ResultSetArrivesWholeWhenOpened) {
  // A set-returning function declares no return value: it is called without one, and 0 reads.
  db::StoredProc procedure(cn_, "docs_like");
  procedure.Refresh();
  ASSERT_EQ(procedure.ParamCount(), 2);  // result columns are not parameters
  procedure.SetParam(1, db::Value::Text("Ha%"));
  procedure.Open();
  db::ResultSet& rows = procedure.Result();
  // 'Ha%' matches Handbuch (id 1) and Hausordnung (id 2). The function orders by id, so Handbuch
  // comes first, and "ID" shows names match in any case.
  ASSERT_EQ(rows.RecordCount(), 2);
  EXPECT_EQ(rows.Field("title").AsText(), "Handbuch");
  rows.Next();
  EXPECT_EQ(rows.Field("ID").AsInteger(), 2);
  EXPECT_EQ(procedure.ReturnValue(), 0);
  procedure.Close();
  // After Close the procedure reports itself inactive.
  EXPECT_FALSE(procedure.Active());
}

TEST_F(OdbcProcedureTest, MultiMegabyteBlobParameterGoesInPieces) {
  std::string content(3 * 1024 * 1024, '\0');
  // Casting i * 7 to char cycles through every byte value, NUL included, over the 3 MiB.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  db::StoredProc procedure(cn_, "store_content");
  procedure.Refresh();
  procedure.SetParam(1, db::Value::Integer(2));
  procedure.SetParam(2, db::Value::Blob(content));
  procedure.Execute();
  // store_content returns length(data), so the return value is 3145728.
  EXPECT_EQ(procedure.ReturnValue(), static_cast<int32_t>(content.size()));
  EXPECT_TRUE(cn_.OpenQuery("SELECT content FROM Docs WHERE id = 2", true)->Field(0).bytes() == content);
}

TEST_F(OdbcProcedureTest, ServerErrorsCarryTheServersMessage) {
  // The parameter list is given here and Refresh is never called. SetParam(1) reaches @reason, as
  // the Refreshed lists put the return value at 0.
  db::StoredProc procedure(cn_, "refuse", {{"@reason", db::ParamType::kText, 50, db::ParamDirection::kInput, db::Value()}});
  procedure.SetParam(1, db::Value::Text("document locked"));
  try {
    procedure.Execute();
    FAIL() << "the function raises";
  } catch (const DatabaseError& e) {
    // RAISE EXCEPTION fills the reason into 'refused: %', and that text must reach the
    // DatabaseError.
    EXPECT_NE(std::string(e.what()).find("refused: document locked"), std::string::npos) << e.what();
  }
}

TEST_F(OdbcProcedureTest, TwoConnectionsWorkAtOnce) {
  db::Connection second(env_);
  second.SetConnectionString(database_.connection_string());
  // This set is opened before the other connection writes. It must still count its three rows
  // after cn_ runs another query.
  auto first_rows = cn_.OpenQuery("SELECT id FROM Docs ORDER BY id", true);
  second.ExecuteStatement("UPDATE Docs SET title = 'Neu' WHERE id = 3");
  // cn_ sees the other connection's update at once, because the update is not held back in an open
  // transaction.
  EXPECT_EQ(cn_.OpenQuery("SELECT title FROM Docs WHERE id = 3", true)->Field(0).AsText(), "Neu");
  EXPECT_EQ(first_rows->RecordCount(), 3);
  db::StoredProc on_second(second, "add_days");
  on_second.Refresh();
  on_second.SetParam(1, db::Value::Integer(1));
  on_second.SetParam(2, db::Value::Integer(1));
  on_second.Execute();
  EXPECT_EQ(on_second.ReturnValue(), 2);
}

TEST_F(OdbcProcedureTest, ConnectionsOnTwoThreadsWriteAtTheSameTime) {
  constexpr int kRowsPerThread = 100;
  // Each thread opens its own connection. Adding 0 returns the id unchanged, and that id becomes
  // the new row's key. The ranges 1000–1099 and 2000–2099 do not collide with each other or with
  // ids 1–3.
  auto writer = [this](int first_id) {
    db::Connection own(env_);  // a connection is used by one thread at a time
    own.SetConnectionString(database_.connection_string());
    db::StoredProc add(own, "add_days");
    add.Refresh();
    for (int id = first_id; id < first_id + kRowsPerThread; ++id) {
      add.SetParam(1, db::Value::Integer(id));
      add.SetParam(2, db::Value::Integer(0));
      add.Execute();
      own.ExecuteStatement("INSERT INTO Docs (id, title) VALUES (" + std::to_string(add.ReturnValue()) +
                           ", 'thread')");
    }
  };
  std::thread first(writer, 1000);
  std::thread second(writer, 2000);
  first.join();
  second.join();
  EXPECT_EQ(cn_.OpenQuery("SELECT COUNT(*) FROM Docs WHERE title = 'thread'", true)->Field(0).AsInteger(),
            2 * kRowsPerThread);
}

TEST_F(OdbcProcedureTest, AConnectionTheServerDropsFailsWithAnErrorUntilItIsOpenedAgain) {
  // This reads the server process that serves cn_, so the other connection can end exactly that
  // session.
  const int32_t pid = cn_.OpenQuery("SELECT pg_backend_pid()", true)->Field(0).AsInteger();
  db::Connection other(env_);
  other.SetConnectionString(database_.connection_string());
  other.ExecuteStatement("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
  EXPECT_THROW(cn_.OpenQuery("SELECT 1", true), DatabaseError);
  // Setting the string again closes the broken link. The next call opens a new one.
  cn_.SetConnectionString(database_.connection_string());  // closes; the next call reopens
  EXPECT_EQ(cn_.OpenQuery("SELECT 1", true)->Field(0).AsInteger(), 1);
}

// The data source does not exist, so opening fails at the first statement. The message must not
// contain the password and must carry SQLSTATE IM002, and the connection stays closed.
TEST(OdbcConnectionFailure, FailsAtTheFirstStatementWithoutThePassword) {
  FakeEnv env("/nonexistent/", "/nonexistent/");
  db::Connection cn(env);
  cn.SetConnectionString("DSN=sorrel_no_such_dsn;UID=sa;PWD=Geheim123");
  try {
    cn.ExecuteStatement("SELECT 1");
    FAIL() << "no such data source";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).find("Geheim123"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("IM002"), std::string::npos) << e.what();  // DSN not found
  }
  EXPECT_FALSE(cn.Connected());
}

}  // namespace
}  // namespace sorrel::testing
