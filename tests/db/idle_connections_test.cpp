// Connections kept open for the next owner of the same file: the next owner gets the open
// file and nothing of the last owner's session.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/sqlite/busy_wait.h"
#include "db/sqlite/idle_connections.h"
#include "db/sqlite/sqlite_database.h"
#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel::db {
namespace {

using testing::TestDatabase;

class IdleConnectionsTest : public ::testing::Test {
 protected:
  IdleConnectionsTest() { db_.Exec("CREATE TABLE Notes (Text TEXT)"); }

  std::shared_ptr<SqliteDatabase> Open() {
    return SqliteDatabase::Open(db_.file(), SqliteDatabase::OpenMode::kExisting, db_.env(), "ws");
  }
  std::string Count(SqliteDatabase& database, const std::string& table = "Notes") {
    return database.Query("SELECT count(*) FROM " + table)->Field(0).AsText();
  }

  TestDatabase db_;
};

TEST_F(IdleConnectionsTest, AConnectionLeftInsideATransactionIsNeverHandedOn) {
  {
    auto first = Open();
    first->ExecScript("BEGIN IMMEDIATE; INSERT INTO Notes VALUES ('never committed')");
  }  // released without a commit
  auto second = Open();
  EXPECT_EQ(Count(*second), "0");
  // Nobody holds the write lock any more.
  second->Exec("INSERT INTO Notes VALUES ('written')");
  EXPECT_EQ(db_.Scalar("SELECT count(*) FROM Notes"), "1");
}

TEST_F(IdleConnectionsTest, TemporaryTablesAndAttachedDatabasesDoNotReachTheNextOwner) {
  {
    auto first = Open();
    first->ExecScript("CREATE TEMP TABLE Scratch (x); INSERT INTO Scratch VALUES (1)");
  }
  EXPECT_THROW(Count(*Open(), "temp.Scratch"), DatabaseError);
  {
    auto first = Open();
    first->ExecScript("ATTACH DATABASE ':memory:' AS other");
  }
  EXPECT_THROW(Open()->Query("SELECT * FROM other.sqlite_master"), DatabaseError);
}

TEST_F(IdleConnectionsTest, ADatabaseMadeAnewUnderTheSameNameGetsAFreshConnection) {
  Open()->Exec("INSERT INTO Notes VALUES ('old file')");  // its connection is kept
  const std::string moved = db_.file() + ".old";
  std::filesystem::rename(db_.file(), moved);
  {
    auto maker = SqliteDatabase::Open(db_.file(), SqliteDatabase::OpenMode::kCreate, db_.env(), "ws");
    maker->ExecScript("CREATE TABLE Notes (Text TEXT)");
  }
  auto one = Open();
  auto two = Open();  // one of the two would be the kept connection to the old file
  EXPECT_EQ(Count(*one), "0");
  EXPECT_EQ(Count(*two), "0");
}

TEST_F(IdleConnectionsTest, TheNextOwnersFunctionsAnswerForTheNextOwner) {
  const std::string sql = "SELECT host_name()";  // kept by the connection after the first use
  {
    auto first = SqliteDatabase::Open(db_.file(), SqliteDatabase::OpenMode::kExisting, db_.env(), "alpha");
    EXPECT_EQ(first->Query(sql)->Field(0).AsText(), "alpha");
  }
  auto second = SqliteDatabase::Open(db_.file(), SqliteDatabase::OpenMode::kExisting, db_.env(), "beta");
  EXPECT_EQ(second->Query(sql)->Field(0).AsText(), "beta");
}

TEST(BusyWaitTest, StartsWithShortSleepsAndGivesUpAfterFiveSeconds) {
  EXPECT_EQ(BusyWaitMicroseconds(0), 20);
  EXPECT_EQ(BusyWaitTotalMicroseconds(3), 20 + 40 + 80);
  int tries = 0;
  while (BusyWaitTotalMicroseconds(tries) < 5'000'000) ++tries;
  EXPECT_LT(BusyWaitTotalMicroseconds(tries) - 5'000'000, 2000 + 1);
  EXPECT_LE(BusyWaitMicroseconds(tries), 2000);
}

}  // namespace
}  // namespace sorrel::db
