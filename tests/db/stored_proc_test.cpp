// Stored procedures through the contract: parameters by position, return value, results.
#include "db/stored_proc.h"

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/sqlite/procedure_registry.h"
#include "db/sqlite/sqlite_backend.h"
#include "db/sqlite/sqlite_database.h"
#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel::db {
namespace {

using testing::TestDatabase;

// "uspFolders;1" (@Prefix text 5, @Count int, @Out int output): the folders whose id starts
// with @Prefix, return value @Count + 1, @Out = 2 * @Count, updatable by FolderID.
// "uspHalfWay;1" (@FolderID text 17): inserts that folder, then fails.
// "uspNothing;1" (@Any text 10): returns 3 and no result.
// "uspCountFolders;1": only reads; one row with the number of folders.
const ProcedureRegistry& TestProcedures() {
  // Built once by an immediately invoked lambda and shared by every backend that the fixture's
  // connection creates.
  static const ProcedureRegistry registry = [] {
    ProcedureRegistry procedures;
    // @Out is input-output. With @RETURN_VALUE first, the handler finds it at index 3 of params,
    // which is why output_values is sized to params and filled at [3].
    ParamInfo out = IntParam("@Out");
    out.direction = ParamDirection::kInputOutput;
    procedures.Add("uspFolders;1", {TextParam("@Prefix", 5), IntParam("@Count"), out},
                   [](ProcedureContext& context, const std::vector<ParamInfo>& params, bool open) {
                     ProcedureOutcome outcome;
                     // For @Count 41 this gives 42, and @Out gets 82.
                     outcome.return_value = Arg(params, "@Count").AsInteger() + 1;
                     outcome.output_values.resize(params.size());
                     outcome.output_values[3] = Value::Integer(2 * Arg(params, "@Count").AsInteger());
                     // The procedure builds a result only when open is set. Execute leaves the
                     // procedure without one.
                     if (open) {
                       // Naming the table Folders and the key FolderID makes the result writable
                       // into Folders. Prefix is a bound value, not a column there, so posting it
                       // fails.
                       outcome.result = context.QueryForUpdate(
                           "select FolderID, Description, ? as Prefix from Folders "
                           "where FolderID like ? || '%' order by FolderID",
                           {Arg(params, "@Prefix"), Arg(params, "@Prefix")}, "Folders", {"FolderID"});
                     }
                     return outcome;
                   });
    procedures.Add("uspHalfWay;1", {TextParam("@FolderID", 17)},
                   [](ProcedureContext& context, const std::vector<ParamInfo>& params, bool) -> ProcedureOutcome {
                     // The insert happens before the throw, so the test can see that the failure
                     // undoes it.
                     context.Exec("insert into Folders (FolderID, Description) values (?, 'half')",
                                  {Arg(params, "@FolderID")});
                     throw DatabaseError("failed half way");
                   });
    // Registered as a reader, so it runs without a write transaction: it neither waits for an open
    // writer nor sees its uncommitted rows.
    procedures.AddReader("uspCountFolders;1", {},
                         [](ProcedureContext& context, const std::vector<ParamInfo>&, bool) {
                           ProcedureOutcome outcome;
                           outcome.result = context.Query("select count(*) as Folders from Folders");
                           return outcome;
                         });
    procedures.Add("uspNothing;1", {TextParam("@Any", 10)},
                   [](ProcedureContext&, const std::vector<ParamInfo>&, bool) {
                     ProcedureOutcome outcome;
                     outcome.return_value = 3;
                     return outcome;
                   });
    return procedures;
  }();
  return registry;
}

class StoredProcTest : public ::testing::Test {
 protected:
  StoredProcTest()
      : cn_(db_.env(), [](const std::string& text, Env& env) -> std::unique_ptr<Backend> {
          // The factory builds a SQLite backend on the file named by Data Source and hands it the
          // test procedures, so calls reach the registry above.
          return std::make_unique<SqliteBackend>(*ConnectionString(text).Get("Data Source"), "", env,
                                                 TestProcedures());
        }) {
    cn_.SetConnectionString(db_.connection_string());
    db_.Exec("insert into Folders (FolderID, Description) values ('abcde1', 'One')");
    db_.Exec("insert into Folders (FolderID, Description) values ('abcde2', 'Two')");
    db_.Exec("insert into Folders (FolderID, Description) values ('x', 'Other')");
  }

  TestDatabase db_;
  Connection cn_;
};

TEST_F(StoredProcTest, FetchedParametersStartWithTheReturnValue) {
  // The schema prefix and the case differ from the registered name, and the procedure is still
  // found. Until Refresh the list is empty.
  StoredProc proc(cn_, "dbo.USPFOLDERS;1");
  EXPECT_EQ(proc.ParamCount(), 0);
  proc.Refresh();
  // Three declared parameters plus @RETURN_VALUE in front.
  ASSERT_EQ(proc.ParamCount(), 4);
  EXPECT_EQ(proc.Param(0).name, "@RETURN_VALUE");
  EXPECT_EQ(proc.Param(0).direction, ParamDirection::kReturnValue);
  EXPECT_EQ(proc.Param(1).name, "@Prefix");
  EXPECT_EQ(proc.Param(1).size, 5);
  // FindParam ignores case and gives -1 when nothing matches, while ParamByName throws. Index 4 is
  // one past the last parameter.
  EXPECT_EQ(proc.FindParam("@count"), 2);
  EXPECT_EQ(proc.FindParam("@nope"), -1);
  EXPECT_THROW(proc.ParamByName("@nope"), DatabaseError);
  EXPECT_THROW(proc.SetParam(4, Value::Integer(1)), DatabaseError);
}

TEST_F(StoredProcTest, OpenGivesAStaticResultAndTheReturnValueAtOnce) {
  StoredProc proc(cn_, "uspFolders;1");
  proc.Refresh();
  // Cut to "abcde", which matches abcde1 and abcde2 but not x.
  proc.SetParam(1, Value::Text("abcdefgh"));  // cut to the declared 5 characters
  proc.SetParam("@Count", Value::Text("41"));  // converted to the declared integer
  proc.Open();
  EXPECT_EQ(proc.ReturnValue(), 42);
  EXPECT_EQ(proc.ParamValue(0).AsInteger(), 42);
  EXPECT_EQ(proc.ParamValue(3).AsInteger(), 82);
  ASSERT_TRUE(proc.Active());
  ResultSet& result = proc.Result();
  EXPECT_EQ(result.RecordCount(), 2);
  EXPECT_EQ(result.Field("Prefix").AsText(), "abcde");
  EXPECT_EQ(result.Field("Description").AsText(), "One");
}

TEST_F(StoredProcTest, ParametersKeepTheirValuesBetweenRuns) {
  StoredProc proc(cn_, "uspFolders;1");
  proc.Refresh();
  proc.SetParam(1, Value::Text("abc"));
  proc.SetParam(2, Value::Integer(1));
  proc.Open();
  proc.SetParam(2, Value::Integer(9));
  proc.Open();  // closes the first result, runs again with @Prefix as before
  // 9 + 1 = 10, and the kept prefix "abc" still matches two folders.
  EXPECT_EQ(proc.ReturnValue(), 10);
  EXPECT_EQ(proc.Result().RecordCount(), 2);
  // Execute runs the procedure without a result: it is not active and Result throws, yet the
  // return value is set again, to 10.
  proc.Execute();
  EXPECT_FALSE(proc.Active());
  EXPECT_THROW(proc.Result(), DatabaseError);
  EXPECT_EQ(proc.ReturnValue(), 10);
}

TEST_F(StoredProcTest, DeclaredDesignSendsNullForUnsetParameters) {
  // Declared parameters take the place of Refresh: the two given plus @RETURN_VALUE make 3.
  StoredProc proc(cn_, "uspFolders;1", {TextParam("@Prefix", 5), IntParam("@Count")});
  ASSERT_EQ(proc.ParamCount(), 3);
  proc.Open();
  EXPECT_EQ(proc.ReturnValue(), 1);  // NULL count reads as 0
  EXPECT_TRUE(proc.Result().Eof());  // NULL prefix matches nothing
}

TEST_F(StoredProcTest, DeclaredColumnsMustBeInTheResult) {
  // Declared columns match without case, so "description" is found as Description.
  StoredProc good(cn_, "uspFolders;1", {TextParam("@Prefix", 5)}, {"FolderID", "description"});
  good.SetParam(1, Value::Text("a"));
  EXPECT_NO_THROW(good.Open());

  StoredProc bad(cn_, "uspFolders;1", {TextParam("@Prefix", 5)}, {"Status", "DocumentBinary", "FolderID"});
  bad.SetParam(1, Value::Text("a"));
  try {
    bad.Open();
    FAIL() << "opened without its declared columns";
  } catch (const DatabaseError& e) {
    // Status is missing from the result and the message names it. DocumentBinary is missing too,
    // but only Status is checked.
    EXPECT_NE(std::string(e.what()).find("'Status'"), std::string::npos) << e.what();
  }
  // A failed check leaves the procedure closed.
  EXPECT_FALSE(bad.Active());
}

TEST_F(StoredProcTest, UpdatableProcedureResultWritesBackIntoItsTable) {
  StoredProc proc(cn_, "uspFolders;1");
  proc.Refresh();
  proc.SetParam(1, Value::Text("x"));
  proc.Open();
  ResultSet& result = proc.Result();
  ASSERT_TRUE(result.IsUpdatable());
  result.EditRow();
  result.SetField("Description", Value::Text("Changed"));
  result.PostRow();
  EXPECT_EQ(db_.Scalar("select Description from Folders where FolderID = 'x'"), "Changed");
  // The other folders keep their descriptions: the write went only to the row with key x.
  EXPECT_EQ(db_.Scalar("select group_concat(Description) from Folders where FolderID <> 'x'"), "One,Two");

  result.EditRow();
  // Prefix is a column of the result but not of Folders, so writing it back throws.
  result.SetField("Prefix", Value::Text("not a column of Folders"));
  EXPECT_THROW(result.PostRow(), DatabaseError);
}

TEST_F(StoredProcTest, OpeningAProcedureWithoutResultGivesAnEmptySet) {
  StoredProc proc(cn_, "uspNothing;1");
  proc.Refresh();
  proc.Open();
  EXPECT_EQ(proc.ReturnValue(), 3);
  EXPECT_TRUE(proc.Result().Eof());
  // The empty result has no columns at all, so any field name throws.
  EXPECT_EQ(proc.Result().FieldCount(), 0);
  EXPECT_THROW(proc.Result().Field("Status"), DatabaseError);
}

TEST_F(StoredProcTest, UnknownProceduresAndSurplusArgumentsFail) {
  StoredProc unknown(cn_, "uspNope;1");
  try {
    unknown.Refresh();
    FAIL();
  } catch (const DatabaseError& e) {
    // The message carries the bare name, without ;1.
    EXPECT_STREQ(e.what(), "Could not find stored procedure 'uspNope'");
  }
  // Execute without Refresh fails the same way.
  EXPECT_THROW(unknown.Execute(), DatabaseError);

  // @More is not a parameter of uspNothing, so running with it throws.
  StoredProc surplus(cn_, "uspNothing;1", {TextParam("@Any", 10), TextParam("@More", 10)});
  EXPECT_THROW(surplus.Execute(), DatabaseError);
}

TEST_F(StoredProcTest, SetNameDropsTheParameterList) {
  StoredProc proc(cn_, "uspFolders;1");
  proc.Refresh();
  // Changing the name empties the list. Refresh then loads uspNothing's @RETURN_VALUE and @Any.
  proc.SetName("uspNothing;1");
  EXPECT_EQ(proc.ParamCount(), 0);
  proc.Refresh();
  EXPECT_EQ(proc.ParamCount(), 2);
}

TEST(BareProcedureNameTest, DropsPrefixAndGroupSuffix) {
  // The part before the dot and everything from the semicolon on are dropped, while underscores
  // and digits in the name stay.
  EXPECT_EQ(BareProcedureName("uspEventLog;1"), "uspEventLog");
  EXPECT_EQ(BareProcedureName("dbo.uspEventLog;1"), "uspEventLog");
  EXPECT_EQ(BareProcedureName("DBO.webTools"), "webTools");
  EXPECT_EQ(BareProcedureName("uspDocumentCheckIn_3;1"), "uspDocumentCheckIn_3");
}

TEST_F(StoredProcTest, AProcedureRunsInOneTransactionAndAFailureUndoesItsWrites) {
  StoredProc procedure(cn_, "uspHalfWay;1");
  procedure.Refresh();
  procedure.SetParam(1, Value::Text("half1"));
  // The procedure's insert of half1 is rolled back with the failure.
  EXPECT_THROW(procedure.Execute(), DatabaseError);
  EXPECT_EQ(db_.Scalar("select count(*) from Folders where FolderID = 'half1'"), "0");
  // The connection is out of the transaction again: its next statements commit on their own.
  cn_.ExecuteStatement("insert into Folders (FolderID, Description) values ('after', 'x')");
  EXPECT_EQ(db_.Scalar("select count(*) from Folders where FolderID = 'after'"), "1");
}

TEST_F(StoredProcTest, ATakenKeyIsADuplicateKeyError) {
  try {
    // The fixture already holds abcde1, so the primary key is violated.
    cn_.ExecuteStatement("insert into Folders (FolderID, Description) values ('abcde1', 'again')");
    FAIL() << "the insert went through";
  } catch (const DuplicateKeyError& e) {
    EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed: Folders.FolderID"), std::string::npos);
  }
  // A missing table gives a DatabaseError. The second try makes sure it is not a
  // DuplicateKeyError, which is caught first.
  EXPECT_THROW(cn_.ExecuteStatement("insert into NoSuchTable values (1)"), DatabaseError);
  try {
    cn_.ExecuteStatement("insert into NoSuchTable values (1)");
  } catch (const DuplicateKeyError&) {
    FAIL() << "not a key error";
  } catch (const DatabaseError&) {
  }
}

TEST_F(StoredProcTest, AReadingProcedureNeitherWaitsForAWriterNorSeesItsWork) {
  // A second handle on the same file begins an immediate transaction and inserts y without
  // committing, so it holds the write lock.
  auto writer = SqliteDatabase::Open(db_.file(), SqliteDatabase::OpenMode::kExisting, db_.env(), "ws");
  writer->ExecScript("BEGIN IMMEDIATE; insert into Folders (FolderID, Description) values ('y', 'Open')");
  StoredProc count(cn_, "uspCountFolders;1");
  count.Open();  // a write transaction would wait for the writer and fail as locked
  // Only the fixture's three folders, because y is not committed yet.
  EXPECT_EQ(count.Result().Field("Folders").AsText(), "3");
  writer->ExecScript("COMMIT");
  // After COMMIT the same procedure counts 4.
  count.Open();
  EXPECT_EQ(count.Result().Field("Folders").AsText(), "4");
}

}  // namespace
}  // namespace sorrel::db
