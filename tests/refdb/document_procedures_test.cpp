// The document procedures of the reference database as the WebUtls components call them.
#include <gtest/gtest.h>

#include "codecs/codec_test_data.h"
#include "db/large_value.h"
#include "db/stored_proc.h"
#include "frame/error.h"
#include "refdb/reference_database.h"
#include "support/test_database.h"
#include "webutls/web_utls_design.h"

namespace sorrel::refdb {
namespace {

using db::Value;
using testing::TestDatabase;

// The demo handbook's document ID. Every check-in and check-out below works on it, and its
// DocumentDrafts row holds the hash and content the tests compare.
constexpr const char* kHandbook = "20150201000000001";

// For each WebUtls design whose procedure exists, the design's parameters must match the
// procedure's from its second entry on, in name and type, because the first entry is skipped. The
// procedure may declare more than the design sends.
TEST(DocumentProceduresTest, DeclareWhatTheStoredDesignSends) {
  for (const ProcedureDesign& design : WebUtlsProcedureDesigns()) {
    const db::ProcedureDefinition* procedure = ReferenceProcedures().Find(design.procedure);
    if (procedure == nullptr) continue;  // procedures of later areas
    // ASSERT ends the test here, so the loop below never indexes past the procedure's list.
    ASSERT_GE(procedure->params.size(), design.params.size() + 1) << design.procedure;
    for (size_t i = 0; i < design.params.size(); ++i) {
      EXPECT_EQ(procedure->params[i + 1].name, design.params[i].name) << design.procedure;
      EXPECT_EQ(procedure->params[i + 1].type, design.params[i].type) << design.procedure;
    }
  }
  // These procedures are called by name and not through a design, so only their existence is
  // checked.
  for (const char* name : {"uspDocumentView;1", "uspHistory;1", "uspPDFView;1", "uspDocumentDraftView;1",
                           "uspDocumentCheckOut;1", "uspDocumentCheckIn_3;1", "uspDocumentImport;1",
                           "uspDocumentComment;1", "uspServerSendMailAddys;1", "uspServerCreateMail;1",
                           "uspEventLog;1"}) {
    EXPECT_NE(ReferenceProcedures().Find(name), nullptr) << name;
  }
}

// Builds one StoredProc from the "spDocCheckIn" design with the document, published flag and file
// name fixed. A test runs a check-in as a sequence of steps on this same object, each step
// changing only @action and @hash.
class CheckInProcedureTest : public ::testing::Test {
 protected:
  CheckInProcedureTest() {
    const ProcedureDesign& design = WebUtlsProcedureDesign("spDocCheckIn");
    proc_ = std::make_unique<db::StoredProc>(db_.cn(), design.procedure, design.params,
                                             design.declared_columns);
    proc_->SetParam("@DocID", Value::Text(kHandbook));
    proc_->SetParam("@CheckInPublished", Value::Integer(0));
    proc_->SetParam("@filename", Value::Text("/tmp/Quality_handbook[20150201000000001].txt"));
  }
  // Opens the procedure so that its result set is reachable through Result(), then returns the
  // procedure's return value. The "check" and "start" steps run through here.
  int32_t Step(const char* action, const std::string& hash) {
    proc_->SetParam("@action", Value::Text(action));
    proc_->SetParam("@hash", Value::Text(hash));
    proc_->Open();
    return proc_->ReturnValue();
  }
  // The end step, run as the check-in runs it: no result.
  void End(const std::string& hash) {
    // Close comes first so that the result set left open by an earlier Step is released before
    // Execute runs the procedure again.
    proc_->Close();
    proc_->SetParam("@action", Value::Text("end"));
    proc_->SetParam("@hash", Value::Text(hash));
    proc_->Execute();
  }

  TestDatabase db_{TestDatabase::Content::kDemo};
  std::unique_ptr<db::StoredProc> proc_;
};

// The hash stored with the draft answers 50 whether given in upper or lower case. A hash of zeros
// or an empty hash answers 0.
TEST_F(CheckInProcedureTest, CheckAnswers50ForTheDraftsHashInAnyCase) {
  const std::string draft_hash =
      db_.Scalar("select Hash from DocumentDrafts where DocumentID = '" + std::string(kHandbook) + "'");
  EXPECT_EQ(Step("check", draft_hash), 50);
  std::string lower = draft_hash;
  // Casting to unsigned char first keeps bytes above 127 from reaching tolower as negative values,
  // which it does not accept.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Step("check", lower), 50);
  EXPECT_EQ(Step("check", "00000000000000000000000000000000"), 0);
  EXPECT_EQ(Step("check", ""), 0);
}

// Start returns one row whose DocumentBinary is null. Posting content to that row writes the
// content, the size and the hash given to start together, and it adds exactly one DocumentBackups
// row holding the old draft content and hash.
TEST_F(CheckInProcedureTest, PostingTheStartRowStoresContentHashAndBackupTogether) {
  const std::string where = " where DocumentID = '" + std::string(kHandbook) + "'";
  // Captured before start so that it can be compared with the newest backup row afterwards.
  const std::string old_draft =
      db_.Rows("select DocumentBinary, Hash from DocumentDrafts" + where);
  const std::string backups = db_.Scalar("select count(*) from DocumentBackups" + where);
  EXPECT_EQ(Step("start", "NEWHASH"), 0);
  db::ResultSet& row = proc_->Result();
  ASSERT_EQ(row.RecordCount(), 1);
  EXPECT_TRUE(row.Field("DocumentBinary").IsNull());
  EXPECT_EQ(db_.Scalar("select count(*) from DocumentBackups" + where), backups)
      << "nothing is backed up before content is posted";
  row.EditRow();
  row.SetField("DocumentBinary", Value::Blob("stored bytes"));
  row.SetField("SizeOrg", Value::Integer(99));
  row.PostRow();
  EXPECT_EQ(db_.Rows("select DocumentBinary, SizeOrg, Hash from DocumentDrafts" + where),
            "stored bytes|99|NEWHASH\n");
  // The newest backup comes first. Only its leading old_draft.size() characters are compared,
  // because older backups may follow it in the text.
  EXPECT_EQ(db_.Rows("select DocumentBinary, Hash from DocumentBackups" + where +
                     " order by EventID desc").substr(0, old_draft.size()),
            old_draft);
  EXPECT_EQ(db_.Scalar("select count(*) from DocumentBackups" + where), std::to_string(std::stoi(backups) + 1));

  // The end step only releases the check-out: it never stamps a hash.
  End("OTHERHASH");
  EXPECT_EQ(db_.Scalar("select Hash from DocumentDrafts" + where), "NEWHASH");
}

// Large contents, stored and backed up in pieces: the new one from a source, the old one
// copied from the draft into the backup piece by piece.
TEST_F(CheckInProcedureTest, LargeContentsAreStoredAndBackedUpInPieces) {
  const std::string where = " where DocumentID = '" + std::string(kHandbook) + "'";
  // Lowers the large-value threshold to 1000 so that both contents below take the large-value
  // path. The defaults are restored at the end of the test.
  db::SetLargeValueSizes(1000, 0);
  // Two contents of 300000 and 200001 bytes, each filled with its own position-based byte pattern,
  // so that a piece stored in the wrong place changes the bytes compared.
  std::string first(300000, '\0'), second(200001, '\0');
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>(i * 7 + i / 999);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<char>(i * 5 + i / 777);
  // Two check-ins in turn. The second one backs up the first content, which by then is itself a
  // large value in the draft, so the piece-by-piece copy from draft to backup is exercised too.
  for (const std::string* content : {&first, &second}) {
    Step("start", "HASH" + std::to_string(content->size()));
    db::ResultSet& row = proc_->Result();
    row.EditRow();
    row.SetField("DocumentBinary", Value::Blob(std::make_shared<db::MemoryBlobSource>(*content)));
    row.PostRow();
    End("");
  }
  auto draft = db_.cn().OpenQuery("select DocumentBinary from DocumentDrafts" + where, true);
  // A large value comes back whole from the embedded database, held in pieces through ODBC.
  EXPECT_TRUE(testing::BytesOf(draft->Field(0)) == second);
  auto backup = db_.cn().OpenQuery("select DocumentBinary, Hash from DocumentBackups" + where +
                                       " order by EventID desc", true);
  // The newest backup holds the first content, together with the hash that was given with it:
  // "HASH" plus its size.
  EXPECT_TRUE(testing::BytesOf(backup->Field(0)) == first);
  EXPECT_EQ(backup->Field(1).AsText(), "HASH300000");
  db::SetLargeValueSizes(db::kDefaultLargeValueThreshold, db::kDefaultLargeValuePieceSize);
}

// A start whose row is never posted, or whose post throws, must leave the draft content, the hash
// and the total backup count unchanged. state() reads all three as one row.
TEST_F(CheckInProcedureTest, AStartThatIsNeverPostedOrWhosePostFailsChangesNothing) {
  const std::string where = " where DocumentID = '" + std::string(kHandbook) + "'";
  const auto state = [&] {
    return db_.Rows("select DocumentBinary, Hash, (select count(*) from DocumentBackups) "
                    "from DocumentDrafts" + where);
  };
  const std::string before = state();
  EXPECT_EQ(Step("start", "NEWHASH"), 0);
  End("NEWHASH");
  EXPECT_EQ(state(), before);

  // The database refuses the content, as a full disk would: the backup and hash go too.
  db_.RefuseUpdates("DocumentDrafts", "DocumentBinary", "database or disk is full");
  EXPECT_EQ(Step("start", "NEWHASH"), 0);
  db::ResultSet& row = proc_->Result();
  row.EditRow();
  row.SetField("DocumentBinary", Value::Blob("stored bytes"));
  // PostRow throws DatabaseError. Because state() is unchanged afterwards, the backup and the hash
  // were not kept without the content.
  EXPECT_THROW(row.PostRow(), DatabaseError);
  EXPECT_EQ(state(), before);
}

// The return value of a check-out of the handbook from the workstation `host`.
int32_t CheckOutFrom(TestDatabase& db, const std::string& host) {
  // Appending Workstation ID gives the connection this host name for the check-out to compare.
  // Every call uses the same database, so the first caller's hold persists across calls.
  db.cn().SetConnectionString(db.connection_string() + ";Workstation ID=" + host);
  // Refresh fetches the declared parameters, which are then set by position.
  db::StoredProc proc(db.cn(), "uspDocumentCheckOut;1");
  proc.Refresh();
  proc.SetParam(1, Value::Text(kHandbook));
  proc.SetParam(2, Value::Text("20150101000000001"));
  proc.SetParam(3, Value::Text("/tmp/handbook.txt"));
  proc.Open();
  return proc.ReturnValue();
}

// WS1 takes the document (0). "ws1" counts as the same workstation (0). "ws2" is refused with 99.
TEST(CheckOutProcedureTest, OnlyAnotherWorkstationHoldsTheDocumentHostNamesIgnoreCase) {
  TestDatabase db(TestDatabase::Content::kDemo);
  EXPECT_EQ(CheckOutFrom(db, "WS1"), 0);
  EXPECT_EQ(CheckOutFrom(db, "ws1"), 0) << "the same workstation, named in other case";
  EXPECT_EQ(CheckOutFrom(db, "ws2"), 99);
}

}  // namespace
}  // namespace sorrel::refdb
