// Large binary values through the ODBC backend, on real drivers: a value held by a source goes
// to the driver in pieces (SQLPutData), and a field from the threshold on comes back in pieces
// (SQLGetData) into a file that the value reads from. Threshold and pieces are made small.
#include <gtest/gtest.h>

#include <random>

#include "codecs/codec_test_data.h"
#include "db/connection.h"
#include "db/large_value.h"
#include "db/odbc/odbc_test_servers.h"
#include "support/fake_env.h"

namespace sorrel::testing {
namespace {

constexpr size_t kPiece = size_t{64} << 10;
constexpr size_t kThreshold = 4 * kPiece;

std::string Bytes(size_t size) {
  std::mt19937 random(11);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

class OdbcLongDataTest : public ::testing::TestWithParam<const OdbcTestServer*> {
 protected:
  void SetUp() override {
    if (!database_.available()) GTEST_SKIP() << GetParam()->name << " is not set up for this run";
    db::SetLargeValueSizes(kThreshold, kPiece);
    cn_.SetConnectionString(database_.connection_string());
    cn_.ExecuteStatement("CREATE TABLE Docs (DocumentID varchar(17) PRIMARY KEY, DocumentBinary " +
                         GetParam()->blob_type + ")");
    cn_.ExecuteStatement("INSERT INTO Docs (DocumentID) VALUES ('1')");
  }
  void TearDown() override {
    db::SetLargeValueSizes(db::kDefaultLargeValueThreshold, db::kDefaultLargeValuePieceSize);
  }

  OdbcTestDatabase database_{*GetParam()};
  FakeEnv env_{"/nonexistent/", "/nonexistent/"};
  db::Connection cn_{env_};
};

TEST_P(OdbcLongDataTest, ValuesAroundTheThresholdGoInAndComeBackInPieces) {
  for (const size_t size : {size_t{1}, kThreshold - 1, kThreshold, 3 * kPiece + 5, 9 * kPiece + 123}) {
    const std::string content = Bytes(size);
    {
      auto row = cn_.OpenQuery("SELECT DocumentID, DocumentBinary FROM Docs", false);
      row->EditRow();
      row->SetField("DocumentBinary", db::Value::Blob(std::make_shared<db::MemoryBlobSource>(content)));
      row->PostRow();
    }
    auto back = cn_.OpenQuery("SELECT DocumentBinary FROM Docs", true);
    EXPECT_EQ(back->Field(0).source() != nullptr, size >= kThreshold) << size;
    EXPECT_EQ(back->Field(0).ByteSize(), size);
    EXPECT_TRUE(BytesOf(back->Field(0)) == content) << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcLongDataTest,
                         ::testing::Values(&SqliteOdbcServer(), &PostgresOdbcServer()),
                         [](const auto& server_info) { return server_info.param->name; });

}  // namespace
}  // namespace sorrel::testing
