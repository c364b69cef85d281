// Results that hand out a large blob through SQLite's incremental blob I/O.
#include <gtest/gtest.h>

#include "db/large_value.h"
#include "db/sqlite/sqlite_database.h"
#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel::db {
namespace {

using testing::TestDatabase;

class SqliteBlobReadTest : public ::testing::Test {
 protected:
  SqliteBlobReadTest()
      : database_(SqliteDatabase::Open(db_.file(), SqliteDatabase::OpenMode::kExisting, db_.env(), "ws")) {
    database_->ExecScript("CREATE TABLE Store (Name TEXT PRIMARY KEY, Content BLOB, Size INTEGER)");
  }

  std::unique_ptr<ResultSet> Read(const std::string& name) {
    // The query puts each row's rowid where the blob belongs, or NULL when Content is NULL.
    // QueryWithBlob, told the table Store and column Content, puts the blob of that rowid into the
    // field.
    return database_->QueryWithBlob(
        "SELECT Name, CASE WHEN Content IS NULL THEN NULL ELSE rowid END AS content, Size "
        "FROM Store WHERE Name = ?",
        {Value::Text(name)}, "Store", "Content");
  }

  // Declared before database_, so it is built first: the constructor passes its file and env to
  // SqliteDatabase::Open.
  TestDatabase db_;
  std::shared_ptr<SqliteDatabase> database_;
};

TEST_F(SqliteBlobReadTest, BlobsComeBackByteForByteInPlaceOfTheirRowid) {
  // 3 << 20 is 3,145,728 bytes. Adding i / 4096 shifts the pattern every 4096 bytes, so a piece
  // read from the wrong place would differ.
  std::string large(3 << 20, '\0');  // spans many overflow pages
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  const struct {
    const char* name;
    Value content;
  } kRows[] = {
      {"large", Value::Blob(large)},
      {"empty", Value::Blob("")},
      {"zeros", Value::Blob(std::string(5, '\0'))},
      {"text", Value::Text("stored as text")},
      {"null", Value()},
  };
  for (const auto& row : kRows) {
    database_->Exec("INSERT INTO Store (Name, Content, Size) VALUES (?, ?, 7)",
                    {Value::Text(row.name), row.content});
  }
  for (const auto& row : kRows) {
    auto result = Read(row.name);
    ASSERT_FALSE(result->Eof()) << row.name;
    EXPECT_EQ(result->Field("Name").AsText(), row.name);
    EXPECT_EQ(result->Field("Size").AsInt64(), 7) << row.name;
    EXPECT_EQ(result->Field("Content").IsNull(), row.content.IsNull()) << row.name;
    EXPECT_TRUE(result->Field("Content").bytes() == row.content.bytes()) << row.name;
    // Results of QueryWithBlob are not updatable.
    EXPECT_FALSE(result->IsUpdatable());
  }
  // A name with no row gives an empty result, not an error.
  EXPECT_TRUE(Read("missing")->Eof());
}

TEST_F(SqliteBlobReadTest, AResultWithoutTheBlobColumnOrAWrongTableFails) {
  database_->Exec("INSERT INTO Store (Name, Content) VALUES ('a', x'01')");
  // Each of the three calls throws: one has no column named Content, one names a table that does
  // not exist, and one gives rowid 99, which has no row.
  EXPECT_THROW(database_->QueryWithBlob("SELECT rowid AS Other FROM Store", {}, "Store", "Content"),
               DatabaseError);
  EXPECT_THROW(database_->QueryWithBlob("SELECT rowid AS Content FROM Store", {}, "NoSuchTable", "Content"),
               DatabaseError);
  EXPECT_THROW(database_->QueryWithBlob("SELECT 99 AS Content FROM Store", {}, "Store", "Content"),
               DatabaseError);  // no row 99
}

// From the threshold on, the result holds a source that reads the blob in pieces when asked,
// all from one snapshot; a value replaced before the first read fails instead of mixing.
TEST_F(SqliteBlobReadTest, LargeBlobsAreReadInPiecesAndAChangedValueFails) {
  // With the threshold at 1000 bytes, the 999-byte value stays inline with no source, while the
  // 5000-byte one gets a source.
  SetLargeValueSizes(1000, 0);
  std::string large(5000, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 13);
  database_->Exec("INSERT INTO Store (Name, Content) VALUES ('small', ?), ('large', ?)",
                  {Value::Blob(large.substr(0, 999)), Value::Blob(large)});
  EXPECT_EQ(Read("small")->Field("Content").source(), nullptr);
  auto result = Read("large");
  const std::shared_ptr<BlobSource> source = result->Field("Content").source();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->size(), large.size());
  std::string read(large.size(), '\0');
  // Read returns how many bytes it gave. At 777 a time it takes six full reads and one of 338 to
  // reach 5000.
  for (size_t done = 0; done < read.size();) done += source->Read(done, read.data() + done, 777);
  EXPECT_TRUE(read == large);
  // Reading at the end gives 0 bytes.
  EXPECT_EQ(source->Read(large.size(), read.data(), 10), 0u);

  auto stale = Read("large");
  // The stale result was read before this update, so its first piece read throws rather than
  // mixing old and new bytes.
  database_->Exec("UPDATE Store SET Content = zeroblob(4000) WHERE Name = 'large'");
  EXPECT_THROW(stale->Field("Content").source()->Read(0, read.data(), 10), DatabaseError);
  // Restores the defaults for later tests in the process.
  SetLargeValueSizes(kDefaultLargeValueThreshold, kDefaultLargeValuePieceSize);
}

}  // namespace
}  // namespace sorrel::db
