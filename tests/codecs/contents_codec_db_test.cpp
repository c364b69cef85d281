// The contents codec against real blob columns of the reference database: a row opened for
// update through the database contract, posted, and read back.
#include <gtest/gtest.h>

#include "codecs/codec_test_data.h"
#include "codecs/contents_codec.h"
#include "codecs/zt_zip.h"
#include "common/debug_log.h"
#include "db/result_set.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

using testing::ReadFileBytes;
using testing::TestDatabase;
using testing::WriteFileBytes;

constexpr const char* kDocId = "20150204090503007";

class ContentsCodecDbTest : public ::testing::Test {
 protected:
  ContentsCodecDbTest() : log_(db_.env(), kWebUtlsLogName) {
    db_.Exec(std::string("INSERT INTO Documents (DocumentID, SizeOrg, SizeComp) VALUES ('") + kDocId +
             "', 0, 0)");
  }

  std::unique_ptr<db::ResultSet> OpenRow(bool read_only) {
    return db_.cn().OpenQuery(std::string("SELECT DocumentID, DocumentBinary, SizeOrg, SizeComp "
                                          "FROM Documents WHERE DocumentID = '") + kDocId + "'",
                              read_only);
  }

  TestDatabase db_;
  DebugLog log_;
};

TEST_F(ContentsCodecDbTest, CheckedInFilesComeBackFromTheBlobColumn) {
  const struct {
    const char* name;
    std::string bytes;
  } kFiles[] = {{"letter.txt", testing::TextLike(70000)}, {"photo.jpg", testing::RandomBytes(30000)}};
  for (const auto& f : kFiles) {
    const std::string source = db_.dir().File(f.name);
    WriteFileBytes(source, f.bytes);
    auto row = OpenRow(false);
    row->EditRow();
    ASSERT_TRUE(FileLoadToField(log_, source, *row, "DocumentBinary", "SizeOrg", "SizeComp"));
    row->PostRow();

    // What the database holds: one default zlib stream, the sizes beside it.
    EXPECT_EQ(db_.Scalar(std::string("SELECT hex(substr(DocumentBinary, 1, 2)) FROM Documents")), "789C");
    EXPECT_EQ(db_.Scalar("SELECT SizeOrg FROM Documents"), std::to_string(f.bytes.size()));
    EXPECT_EQ(db_.Scalar("SELECT SizeComp FROM Documents"),
              db_.Scalar("SELECT length(DocumentBinary) FROM Documents"));
    EXPECT_EQ(db_.Scalar("SELECT typeof(DocumentBinary) FROM Documents"), "blob");

    const std::string target = db_.dir().File(std::string("copies/") + f.name);
    FieldSaveToFile(log_, target, *OpenRow(true), "DocumentBinary");
    EXPECT_EQ(ReadFileBytes(target), f.bytes) << f.name;
  }
}

TEST_F(ContentsCodecDbTest, ValuesWrittenByOtherProgramsAreRead) {
  const std::string text = testing::TextLike(12345);
  for (int level : {1, 9}) {
    auto row = OpenRow(false);
    row->EditRow();
    row->SetField("DocumentBinary", db::Value::Blob(testing::Compress2(text, level)));
    row->SetField("SizeOrg", db::Value::Integer(12345));
    row->PostRow();
    const std::string target = db_.dir().File("level.txt");
    FieldSaveToFile(log_, target, *OpenRow(true), "DocumentBinary");
    EXPECT_EQ(ReadFileBytes(target), text) << "level " << level;
  }
}

TEST_F(ContentsCodecDbTest, ACancelledEditLeavesTheRowAsItWas) {
  WriteFileBytes(db_.dir().File("a.txt"), "abc");
  auto row = OpenRow(false);
  row->EditRow();
  ASSERT_TRUE(FileLoadToField(log_, db_.dir().File("a.txt"), *row, "DocumentBinary", "SizeOrg", "SizeComp"));
  row->CancelRow();
  EXPECT_EQ(db_.Scalar("SELECT IsNull(DocumentBinary, 'none') FROM Documents"), "none");
  EXPECT_EQ(db_.Scalar("SELECT SizeOrg FROM Documents"), "0");
}

}  // namespace
}  // namespace sorrel
