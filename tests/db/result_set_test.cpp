// Query results of the embedded database: reading, NULL rules, blobs, and row updates.
#include "db/result_set.h"

#include <gtest/gtest.h>

#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel::db {
namespace {

using testing::TestDatabase;

class ResultSetTest : public ::testing::Test {
 protected:
  TestDatabase db_;
};

TEST_F(ResultSetTest, FieldsByNameWithoutCaseAndByPosition) {
  db_.Exec("insert into Folders (FolderID, ParentID, Description) values ('f1', NULL, 'One')");
  db_.Exec("insert into Folders (FolderID, Description) values ('f2', 'Two')");
  // With true the result is read-only. The same query with false is updatable when it selects from
  // one keyed table.
  auto result = db_.cn().OpenQuery("select * from Folders order by FolderID", true);
  ASSERT_EQ(result->RecordCount(), 2);
  EXPECT_EQ(result->FieldName(0), "FolderID");
  EXPECT_EQ(result->Field("folderid").AsText(), "f1");
  EXPECT_EQ(result->Field("DESCRIPTION").AsText(), "One");
  EXPECT_EQ(result->Field(0).AsText(), "f1");
  // A NULL field reports IsNull yet reads as empty text and as 0, so callers need IsNull to tell
  // NULL from an empty or zero value.
  EXPECT_TRUE(result->Field("ParentID").IsNull());
  EXPECT_EQ(result->Field("ParentID").AsText(), "");
  EXPECT_EQ(result->Field("ParentID").AsInteger(), 0);
  // An unknown name throws instead of giving a NULL value.
  EXPECT_THROW(result->Field("Nope"), DatabaseError);
  result->Next();
  EXPECT_EQ(result->Field(0).AsText(), "f2");
  result->Next();
  // After the last row, Next leaves the result at Eof, where reading any field throws, as it also
  // does after Close.
  EXPECT_TRUE(result->Eof());
  EXPECT_THROW(result->Field(0), DatabaseError);
  result->Close();
  EXPECT_FALSE(result->IsOpen());
  EXPECT_THROW(result->Field(0), DatabaseError);
}

TEST_F(ResultSetTest, EmptyResultIsEofAtOnce) {
  auto result = db_.cn().OpenQuery("select * from Folders", true);
  EXPECT_TRUE(result->Eof());
  EXPECT_EQ(result->RecordCount(), 0);
  // An empty result still knows its three columns.
  EXPECT_EQ(result->FieldCount(), 3);
}

TEST_F(ResultSetTest, KindsOfStoredValues) {
  db_.Exec("insert into Documents (DocumentID, Status, SizeOrg, Description, ULXApproved) "
           "values ('d', 200, 1.5, 'Text', '2015-02-04 09:05:03.007')");
  auto result = db_.cn().OpenQuery("select Status, SizeOrg, Description, ULXApproved from Documents", true);
  // Each kind follows the stored value: 200 is an integer and 1.5 a float, and the date-time text
  // comes back as kDateTime whose text keeps its milliseconds.
  EXPECT_EQ(result->Field(0).kind(), Value::Kind::kInteger);
  EXPECT_EQ(result->Field(1).kind(), Value::Kind::kFloat);
  EXPECT_EQ(result->Field(2).kind(), Value::Kind::kText);
  EXPECT_EQ(result->Field(3).kind(), Value::Kind::kDateTime);
  EXPECT_EQ(result->Field(3).AsText(), "2015-02-04 09:05:03.007");
}

TEST_F(ResultSetTest, BlobBytesComeBackUnchanged) {
  std::string bytes;
  // Bytes 0 to 255 four times over, so a reader that stopped at a NUL would return too few.
  for (int i = 0; i < 1024; ++i) bytes.push_back(static_cast<char>(i % 256));  // with NUL bytes
  db_.Exec("insert into Documents (DocumentID) values ('d')");
  // Opened with false so that EditRow and PostRow can write the blob back into the row.
  auto result = db_.cn().OpenQuery("select DocumentID, DocumentBinary from Documents", false);
  ASSERT_TRUE(result->IsUpdatable());
  result->EditRow();
  result->SetField("DocumentBinary", Value::Blob(bytes));
  result->PostRow();

  auto again = db_.cn().OpenQuery("select DocumentBinary from Documents", true);
  EXPECT_EQ(again->Field(0).kind(), Value::Kind::kBlob);
  EXPECT_EQ(again->Field(0).bytes(), bytes);
  // SQLite's own length() checks the stored size without going through the result-set reader.
  EXPECT_EQ(db_.Scalar("select length(DocumentBinary) from Documents"), "1024");
}

TEST_F(ResultSetTest, EditPostAndCancelWriteBackByKey) {
  db_.Exec("insert into DocumentTestAnswers (AnswerID, TestID, IsAnswered, Answer1Answer) values (5, 1, 0, 0)");
  db_.Exec("insert into DocumentTestAnswers (AnswerID, TestID, IsAnswered, Answer1Answer) values (6, 1, 0, 0)");
  auto result = db_.cn().OpenQuery("select * from DocumentTestAnswers where AnswerID = 5", false);
  ASSERT_TRUE(result->IsUpdatable());

  result->EditRow();
  result->SetField("IsAnswered", Value::Integer(1));
  EXPECT_EQ(result->Field("IsAnswered").AsInteger(), 1);  // the edited value while editing
  // CancelRow drops the pending value: the field reads 0 again and the table was never written.
  result->CancelRow();
  EXPECT_EQ(result->Field("IsAnswered").AsInteger(), 0);
  EXPECT_EQ(db_.Scalar("select IsAnswered from DocumentTestAnswers where AnswerID = 5"), "0");

  result->EditRow();
  result->EditRow();  // nothing while editing
  // Field names match without case when setting too.
  result->SetField("isanswered", Value::Integer(1));
  result->SetField("Answer1Answer", Value::Integer(1));
  result->PostRow();
  EXPECT_FALSE(result->IsEditing());
  EXPECT_EQ(result->Field("IsAnswered").AsInteger(), 1);
  // The concatenation checks both columns in one scalar: "11" for the edited row, while row 6
  // stays "00", so the write went only to the row with the selected key.
  EXPECT_EQ(db_.Scalar("select IsAnswered || Answer1Answer from DocumentTestAnswers where AnswerID = 5"), "11");
  EXPECT_EQ(db_.Scalar("select IsAnswered || Answer1Answer from DocumentTestAnswers where AnswerID = 6"), "00");
}

TEST_F(ResultSetTest, OnlyResultsOfOneKeyedTableAreUpdatable) {
  db_.Exec("insert into SetServerList (id, iVal) values (1, 1)");
  db_.Exec("insert into Contacts (ContactID) values ('c')");
  const char* read_only[] = {
      "select * from SetServerList",                      // no key
      "select Firstname from Contacts",                   // key not selected
      "select ContactID, upper(Firstname) from Contacts", // an expression
      "select * from viewContacts",                       // a view
  };
  // Opened with false, each query still yields a read-only result, and EditRow on it throws at
  // once.
  for (const char* sql : read_only) {
    auto result = db_.cn().OpenQuery(sql, false);
    EXPECT_FALSE(result->IsUpdatable()) << sql;
    EXPECT_THROW(result->EditRow(), DatabaseError) << sql;
  }
  // The same keyed query is updatable only when it is not opened read-only.
  EXPECT_FALSE(db_.cn().OpenQuery("select * from Contacts", true)->IsUpdatable());
  EXPECT_TRUE(db_.cn().OpenQuery("select * from Contacts", false)->IsUpdatable());
}

TEST_F(ResultSetTest, PostingAfterTheConnectionClosedFails) {
  db_.Exec("insert into Contacts (ContactID) values ('c')");
  auto result = db_.cn().OpenQuery("select * from Contacts", false);
  db_.cn().Close();
  // EditRow and SetField work without the connection. Only PostRow needs it, and its failure
  // leaves the row in editing so the set values are kept.
  result->EditRow();
  result->SetField("Firstname", Value::Text("Anna"));
  EXPECT_THROW(result->PostRow(), DatabaseError);
  EXPECT_TRUE(result->IsEditing());
}

TEST_F(ResultSetTest, PostingARowThatIsGoneFails) {
  db_.Exec("insert into Contacts (ContactID) values ('c')");
  auto result = db_.cn().OpenQuery("select * from Contacts", false);
  // The row is deleted after the result was read, so PostRow has no row to write back to and
  // throws.
  db_.Exec("delete from Contacts");
  result->EditRow();
  result->SetField("Firstname", Value::Text("Anna"));
  EXPECT_THROW(result->PostRow(), DatabaseError);
}

}  // namespace
}  // namespace sorrel::db
