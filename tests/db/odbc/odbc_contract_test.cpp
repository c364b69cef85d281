// The database contract on the ODBC backend, run against real drivers: the SQLite ODBC
// driver and a PostgreSQL server. The same tests run on each.
#include <gtest/gtest.h>

#include <random>

#include "db/connection.h"
#include "db/odbc/odbc_test_servers.h"
#include "db/stored_proc.h"
#include "frame/error.h"
#include "support/fake_env.h"

namespace sorrel::testing {
namespace {

// The fixed seed 42 gives the same bytes on every run, and masking with 0xFF yields every byte
// value, NUL and high bytes included.
std::string RandomBytes(size_t size) {
  std::mt19937 random(42);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Each test runs once per server passed to INSTANTIATE_TEST_SUITE_P. GetParam() is the server, and
// it outlives the fixture.
class OdbcContractTest : public ::testing::TestWithParam<const OdbcTestServer*> {
 protected:
  // Without a prepared database the test is skipped, not failed. The CREATE TABLE takes the
  // server's own names for the datetime and blob column types. The second row sets only its key,
  // so its other columns are NULL for the null-rule checks.
  void SetUp() override {
    if (!database_.available()) GTEST_SKIP() << GetParam()->name << " is not set up for this run";
    cn_.SetConnectionString(database_.connection_string());
    cn_.ExecuteStatement("CREATE TABLE Docs (DocumentID varchar(17) PRIMARY KEY, Title varchar(100), "
                         "SizeOrg integer, CreatedOn " + server().datetime_type +
                         ", DocumentBinary " + server().blob_type + ")");
    cn_.ExecuteStatement("INSERT INTO Docs VALUES ('20150101000000001', 'Erstes', 12, "
                         "'2015-02-04 09:05:03', NULL)");
    cn_.ExecuteStatement("INSERT INTO Docs (DocumentID) VALUES ('20150101000000002')");
  }

  const OdbcTestServer& server() const { return *GetParam(); }

  // This member is declared before env_ and cn_, so it is built first. The connection needs env_
  // built before it, so reordering these members breaks construction.
  OdbcTestDatabase database_{*GetParam()};
  FakeEnv env_{"/nonexistent/", "/nonexistent/"};
  db::Connection cn_{env_};
};

// A true second argument to OpenQuery gives a read-only set, and false an updatable one. Fields
// are found by position and by name in any case. Row 2's NULLs read as "" for text, 0 for integers
// and 0 for dates, and IsNull stays true.
TEST_P(OdbcContractTest, QueryReadsFieldsByNameAndPositionWithTheNullRules) {
  auto rows = cn_.OpenQuery("SELECT DocumentID, Title, SizeOrg, CreatedOn, DocumentBinary "
                            "FROM Docs ORDER BY DocumentID", true);
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Field(0).AsText(), "20150101000000001");
  EXPECT_EQ(rows->Field("title").AsText(), "Erstes");
  EXPECT_EQ(rows->Field("SIZEORG").AsInteger(), 12);
  // A timestamp read as text has milliseconds, whatever precision the server stored.
  EXPECT_EQ(rows->Field("CreatedOn").AsText(), "2015-02-04 09:05:03.000");
  rows->Next();
  EXPECT_EQ(rows->Field("Title").AsText(), "");
  EXPECT_EQ(rows->Field("SizeOrg").AsInteger(), 0);
  EXPECT_EQ(rows->Field("CreatedOn").AsDateTime(), 0);
  EXPECT_TRUE(rows->Field("DocumentBinary").IsNull());
  rows->Next();
  EXPECT_TRUE(rows->Eof());

  // A query matching no rows is at Eof before any Next.
  EXPECT_TRUE(cn_.OpenQuery("SELECT * FROM Docs WHERE 1 = 0", true)->Eof());
}

TEST_P(OdbcContractTest, StatementsRunAsTheTextStandsAndErrorsCarryTheDriversMessage) {
  // The doubled quote reaches the server as written and is stored as a single one.
  cn_.ExecuteStatement("UPDATE Docs SET Title = 'It''s new' WHERE DocumentID = '20150101000000002'");
  EXPECT_EQ(cn_.OpenQuery("SELECT Title FROM Docs WHERE DocumentID = '20150101000000002'", true)
                ->Field(0).AsText(),
            "It's new");
  cn_.ExecuteStatement("DELETE FROM Docs WHERE DocumentID = 'none'");  // no row: no error

  try {
    cn_.OpenQuery("SELECT Nonsense FROM Docs", true);
    FAIL() << "a bad column must fail";
  } catch (const DatabaseError& e) {
    // The search leaves out the first letter because PostgreSQL folds unquoted identifiers to
    // lower case in its message.
    EXPECT_NE(std::string(e.what()).find("onsense"), std::string::npos) << e.what();
  }
  // A taken key is the error that makes id inserts try again with a new id; a missing value is not.
  EXPECT_THROW(cn_.ExecuteStatement("INSERT INTO Docs (DocumentID) VALUES ('20150101000000001')"),
               DuplicateKeyError);
  cn_.ExecuteStatement("CREATE TABLE Named (id integer PRIMARY KEY, name varchar(10) NOT NULL)");
  // DuplicateKeyError is caught before DatabaseError. A NOT NULL failure reported as a duplicate
  // key would then fail the test instead of passing.
  try {
    cn_.ExecuteStatement("INSERT INTO Named (id, name) VALUES (1, NULL)");
    FAIL() << "a missing name must fail";
  } catch (const DuplicateKeyError& e) {
    FAIL() << "not a duplicate key: " << e.what();
  } catch (const DatabaseError&) {
  }
  // The connection stays usable after an error.
  EXPECT_EQ(cn_.OpenQuery("SELECT COUNT(*) FROM Docs", true)->Field(0).AsInteger(), 2);
}

TEST_P(OdbcContractTest, RowWriteBackStoresMultiMegabyteBlobsAndReadsThemBackWhole) {
  // 5 MiB plus 17 bytes does not fill whole buffers of any power-of-two size.
  const std::string content = RandomBytes(5 * 1024 * 1024 + 17);  // NULs and high bytes too
  {
    // The block ends this updatable set before the value is read back through a new read-only
    // query.
    auto row = cn_.OpenQuery("SELECT DocumentID, DocumentBinary, SizeOrg FROM Docs "
                             "WHERE DocumentID = '20150101000000001'", false);
    ASSERT_TRUE(row->IsUpdatable());
    row->EditRow();
    row->SetField("DocumentBinary", db::Value::Blob(content));
    row->SetField("SizeOrg", db::Value::Integer(static_cast<int64_t>(content.size())));
    row->PostRow();
  }
  auto back = cn_.OpenQuery("SELECT DocumentBinary, SizeOrg, Title FROM Docs "
                            "WHERE DocumentID = '20150101000000001'", true);
  EXPECT_EQ(back->Field("SizeOrg").AsInt64(), static_cast<int64_t>(content.size()));
  EXPECT_EQ(back->Field("Title").AsText(), "Erstes");  // unchanged fields stay
  // The size is compared first so that a mismatch reports lengths. The content is then compared
  // with ==, so a failure does not print megabytes of bytes.
  ASSERT_EQ(back->Field("DocumentBinary").bytes().size(), content.size());
  EXPECT_TRUE(back->Field("DocumentBinary").bytes() == content);
}

TEST_P(OdbcContractTest, LongTextAndNullGoBackUnchanged) {
  const std::string long_text(70000, 'x');
  auto row = cn_.OpenQuery("SELECT DocumentID, Title, DocumentBinary FROM Docs "
                           "WHERE DocumentID = '20150101000000001'", false);
  row->EditRow();
  row->SetField("Title", db::Value::Text("\xC3\xA4nderung"));  // UTF-8 "Änderung"
  // The empty blob is written and posted before the NULL, so both paths run in turn on the same
  // row. Only the NULL must remain.
  row->SetField("DocumentBinary", db::Value::Blob(std::string()));
  row->PostRow();
  row->EditRow();
  row->SetField("DocumentBinary", db::Value());  // NULL into a binary column
  row->PostRow();
  auto back = cn_.OpenQuery("SELECT Title, DocumentBinary FROM Docs WHERE DocumentID = '20150101000000001'", true);
  EXPECT_EQ(back->Field("Title").AsText(), "\xC3\xA4nderung");
  EXPECT_TRUE(back->Field("DocumentBinary").IsNull());

  cn_.ExecuteStatement("CREATE TABLE Notes (id integer PRIMARY KEY, body text)");
  // 70000 characters go in as an inline literal, and come back through a field far larger than a
  // small fetch buffer.
  cn_.ExecuteStatement("INSERT INTO Notes VALUES (1, '" + long_text + "')");
  EXPECT_EQ(cn_.OpenQuery("SELECT body FROM Notes", true)->Field(0).AsText(), long_text);
}

// Texts beyond Latin-1 and beyond the driver's buffer through parameters (the write-back)
// and fields: on Windows these take the wide-character calls.
TEST_P(OdbcContractTest, TextsOutsideLatin1GoThroughParametersAndFieldsUnchanged) {
  // The repeated pattern mixes two-, three- and four-byte UTF-8 sequences until the text passes
  // 70000 bytes.
  std::string long_text;
  while (long_text.size() < 70000) long_text += "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 ";
  cn_.ExecuteStatement("CREATE TABLE Texts (id integer PRIMARY KEY, body text)");
  // The empty row makes the later updatable query return exactly one row to edit.
  cn_.ExecuteStatement("INSERT INTO Texts VALUES (1, '')");
  for (const std::string& text : {std::string("\xC3\x84 \xE2\x82\xAC \xF0\x9F\x98\x80"), long_text}) {
    auto row = cn_.OpenQuery("SELECT id, body FROM Texts", false);
    row->EditRow();
    row->SetField("body", db::Value::Text(text));
    row->PostRow();
    // Querying by an equality with the text checks what the server stored, apart from what a read
    // returns. The texts hold no single quote, so they can be put into the SQL as they are.
    auto back = cn_.OpenQuery("SELECT body FROM Texts WHERE body = '" + text + "'", true);
    ASSERT_FALSE(back->Eof()) << text.size() << " bytes: the stored text differs";
    EXPECT_TRUE(back->Field(0).AsText() == text) << text.size() << " bytes read back differently";
  }
}

TEST_P(OdbcContractTest, PostingARowThatIsGoneFailsAndReadOnlySetsRefuseEditing) {
  auto row = cn_.OpenQuery("SELECT DocumentID, Title FROM Docs WHERE DocumentID = '20150101000000002'", false);
  // The row is deleted after the set was opened, so PostRow finds no row to update and must throw.
  cn_.ExecuteStatement("DELETE FROM Docs WHERE DocumentID = '20150101000000002'");
  row->EditRow();
  row->SetField("Title", db::Value::Text("late"));
  EXPECT_THROW(row->PostRow(), DatabaseError);

  auto read_only = cn_.OpenQuery("SELECT DocumentID, Title FROM Docs", true);
  EXPECT_THROW(read_only->EditRow(), DatabaseError);
}

// The server's name becomes the test-name suffix, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcContractTest,
                         ::testing::Values(&SqliteOdbcServer(), &PostgresOdbcServer()),
                         [](const auto& server_info) { return server_info.param->name; });

}  // namespace
}  // namespace sorrel::testing
