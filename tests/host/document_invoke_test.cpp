// The document members end to end: sorrel-host invoke against a demo database made by
// sorrel-host demo-db, as a page would call them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "codecs/zt_zip.h"
#include "db/connection.h"
#include "db/result_set.h"
#include "frame/env.h"
#include "support/host_process.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using nlohmann::json;
using testing::HostPath;
using testing::HostRun;

// Demo rows as these tests use them: kAnna is put as the acting user, kHandbook has a row in
// DocumentDrafts, and kManual has one in DocumentPublished.
constexpr const char* kAnna = "20150101000000001";
constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kManual = "20150201000000003";

// Each test gets its own demo database in a temporary folder. The host runs as a separate process
// for each request, while cn_ opens the same file in this process to check what the host stored.
class DocumentInvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (HostPath().empty()) GTEST_SKIP() << "SORREL_HOST is not set";
    // database_ must be set before the connection string is built from it. docs_ keeps its
    // trailing slash, so expected paths are made by plain concatenation, as with docs_ +
    // "history/...".
    database_ = dir_.File("demo.db");
    ASSERT_TRUE(testing::MakeDemoDatabase(database_));
    cn_.SetConnectionString("Data Source=" + database_);
    docs_ = dir_.File("docs/");
  }

  // This is the connection string the host is given. Unlike cn_'s, it also names a workstation,
  // which is "web1" unless another is passed.
  std::string ConStr(const std::string& workstation = "web1") const {
    return "Data Source=" + database_ + ";Workstation ID=" + workstation;
  }

  // One request of a page: connection, user, IP and document set, then the calls. Answers
  // the results of the calls.
  json Page(const std::string& document, const std::vector<json>& calls) {
    // Four puts always come first, which is why exactly four results are dropped below.
    json steps = json::array();
    steps.push_back(Put("ConStr", ConStr()));
    steps.push_back(Put("userid", kAnna));
    steps.push_back(Put("ip", "10.0.0.7"));
    steps.push_back(Put("DocumentID", document));
    for (const json& call : calls) steps.push_back(call);
    json request = json::object();
    request["progid"] = "Sorrel.WebUtls";
    request["steps"] = steps;
    const HostRun run = testing::InvokeHost(dir_, request.dump());
    EXPECT_EQ(run.exit_code, 0) << run.response.dump();
    // These are EXPECT rather than ASSERT checks, because gtest's ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_FALSE(run.response.contains("error")) << run.response.dump();
    json results = run.response["results"];
    // Each put answers a result of its own, so after four are erased, results[i] belongs to
    // calls[i].
    results.erase(results.begin(), results.begin() + 4);
    return results;
  }
  static json Put(const std::string& property, const std::string& value) {
    json step = json::object();
    step["put"] = property;
    step["value"] = value;
    return step;
  }
  static json Call(const std::string& member, json args) {
    json step = json::object();
    step["call"] = member;
    step["args"] = std::move(args);
    return step;
  }
  // The path a document member answered, deciphered by the object's own DecryptString.
  std::string Path(const json& answer) {
    // This costs a request of its own: the enciphered value goes to DecryptString with an empty
    // document, and the plain path is that call's value.
    json args = json::array();
    args.push_back(answer["value"]);
    return Page("", {Call("DecryptString", args)})[0]["value"];
  }

  // Answers the first field of the first row, or "" when the query gives no row.
  std::string Scalar(const std::string& sql) {
    auto row = cn_.OpenQuery(sql, true);
    return row->Eof() ? std::string() : row->Field(0).AsText();
  }
  // DocumentBinary is held compressed, and ExpandStream gives back the original bytes so they can
  // be compared with a written file. The query must give a row, since Field(0) is read without
  // checking Eof.
  std::string Stored(const std::string& sql) {
    auto row = cn_.OpenQuery(sql, true);
    return ExpandStream(row->Field(0).bytes());
  }

  testing::TempDir dir_;
  std::string database_;
  std::string docs_;
  // This connection reads the real file system; its connection string is set in SetUp once the
  // demo database exists.
  db::Connection cn_{Env::Default()};
};

TEST_F(DocumentInvokeTest, GetDocWritesTheFileOnceAndRecordsEachView) {
  // The written file carries the document ID in parentheses and holds the expanded published
  // binary.
  const std::string path = Path(Page(kManual, {Call("GetDoc", {docs_, ""})})[0]);
  EXPECT_EQ(path, docs_ + "Quality_manual__v2 (" + kManual + ").docx");
  EXPECT_EQ(testing::ReadFileBytes(path),
            Stored("select DocumentBinary from DocumentPublished where DocumentID = '" + std::string(kManual) + "'"));
  // One view is recorded as event type 7, with the put IP as its Host.
  EXPECT_EQ(Scalar("select count(*) from DocumentEvents where EventType = 7 and Host = '10.0.0.7'"), "1");

  // The file's time is set back so that a rewrite by the second GetDoc would show: its
  // modification time would then no longer be 1000000000.
  const utimbuf old_times{1000000000, 1000000000};
  ASSERT_EQ(utime(path.c_str(), &old_times), 0);
  EXPECT_EQ(Path(Page(kManual, {Call("GetDoc", {docs_, ""})})[0]), path);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1000000000);
  // The file is reused, yet the view is recorded again, giving two type 7 events.
  EXPECT_EQ(Scalar("select count(*) from DocumentEvents where EventType = 7"), "2");
}

TEST_F(DocumentInvokeTest, CheckoutEditCheckinDraftAndHistory) {
  // The draft as it was before checkout, compared later with both the checked-out file and the
  // history copy.
  const std::string old_draft =
      Stored("select DocumentBinary from DocumentDrafts where DocumentID = '" + std::string(kHandbook) + "'");
  // The same checkout and checkin steps are each sent twice.
  const json checkout = Call("checkout", {ConStr(), docs_, kHandbook, "", kAnna, "10.0.0.7", "", ""});
  const std::string file = Path(Page("", {checkout})[0]);
  // Checked-out files carry the document ID in square brackets, unlike GetDoc's parentheses.
  EXPECT_EQ(file, docs_ + "Quality_handbook[" + kHandbook + "].txt");
  EXPECT_EQ(testing::ReadFileBytes(file), old_draft);

  testing::WriteFileBytes(file, "Quality handbook\r\nedited in the browser\r\n");
  const json checkin = Call("checkin", {ConStr(), kHandbook, file, kAnna, "", "10.0.0.7", "", ""});
  json result = Page("", {checkin})[0];
  // Checkin answers 0, gives back an empty args[7] and removes the checked-in file from the
  // folder.
  EXPECT_EQ(result["value"], 0);
  EXPECT_EQ(result["args"][7]["value"], "");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Scalar("select count(*) from DocumentEvents where EventType = 8 and DocumentID = '" +
                   std::string(kHandbook) + "' and Host = '10.0.0.7'"),
            "1");

  // Here GetDraft's folder value acts as a prefix, with "draft-" joined to docs_. The stored draft
  // now holds the edited text.
  const std::string draft = Path(Page(kHandbook, {Call("GetDraft", {docs_ + "draft-", ""})})[0]);
  EXPECT_EQ(testing::ReadFileBytes(draft), "Quality handbook\r\nedited in the browser\r\n");

  // Checked out again and handed back unchanged: event 16, nothing stored.
  Page("", {checkout});
  // Content handed back unchanged still answers 0, but it is recorded as event 16 and no new draft
  // is stored.
  EXPECT_EQ(Page("", {checkin})[0]["value"], 0);
  EXPECT_EQ(Scalar("select count(*) from DocumentEvents where EventType = 16"), "1");

  // Scalar reads only the first row, so descending order picks the newest backup. That backup
  // holds the draft from before the edit, and GetHistory writes it under history/ without the ID
  // in its name.
  const std::string backup_event = Scalar(
      "select EventID from DocumentBackups where DocumentID = '" + std::string(kHandbook) +
      "' order by EventID desc");
  const std::string history = Path(Page("", {Call("GetHistory", {docs_, backup_event})})[0]);
  EXPECT_EQ(history, docs_ + "history/Quality_handbook.txt");
  EXPECT_EQ(testing::ReadFileBytes(history), old_draft);
}

TEST_F(DocumentInvokeTest, UploadMakesADraftOnceForTheSameContent) {
  // The lookup by 'Audit plan 2015' shows that the description is taken from the file name, with
  // its underscores read as spaces.
  const std::string file = dir_.File("Audit_plan_2015.txt");
  const json upload = Call("ULXUploadDraft", {ConStr(), file, kAnna, "", "10.0.0.7", "", ""});
  testing::WriteFileBytes(file, "Audit plan 2015\r\n");
  EXPECT_EQ(Page("", {upload})[0]["value"], 0);
  const std::string id = Scalar("select DocumentID from Documents where Description = 'Audit plan 2015'");
  EXPECT_EQ(Stored("select DocumentBinary from DocumentDrafts where DocumentID = '" + id + "'"),
            "Audit plan 2015\r\n");
  // The file is written again because an upload does not leave it in place.
  testing::WriteFileBytes(file, "Audit plan 2015\r\n");
  // The same content a second time answers 3, and the file is removed again.
  EXPECT_EQ(Page("", {upload})[0]["value"], 3);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DocumentInvokeTest, AWritePastTheFileSizeLimitFailsInsteadOfKillingTheHost) {
  // A draft of 1 MiB (stored in a few KiB), written by a host limited to files of 256 KiB.
  constexpr int kLimit = 256 << 10;
  // 1 MiB of one letter compresses to a few KiB, so the stored row is small while the expanded
  // draft is four times the limit.
  const std::string stored = CompressStream(std::string(1 << 20, 'x'));
  std::string hex;
  // Builds an SQLite blob literal X'...' with the high nibble first, so byte 0x3C becomes "3C".
  for (const unsigned char byte : stored) {
    hex += "0123456789ABCDEF"[byte >> 4];
    hex += "0123456789ABCDEF"[byte & 15];
  }
  cn_.ExecuteStatement("update DocumentDrafts set DocumentBinary = X'" + hex + "', SizeOrg = " +
                       std::to_string(1 << 20) + ", SizeComp = " + std::to_string(stored.size()) +
                       " where DocumentID = '" + kHandbook + "'");

  json request = json::object();
  request["progid"] = "Sorrel.WebUtls";
  // Two puts come before the call, so the call's result sits at index 2.
  request["steps"] = {Put("ConStr", ConStr()), Put("DocumentID", kHandbook), Call("GetDraft", {docs_, ""})};
  // prlimit caps the size of files the host may write. A write past that cap normally raises
  // SIGXFSZ, which ends the process, so exit code 0 and a parsable answer show that the write
  // failed as an error instead.
  const HostRun run =
      testing::InvokeHost(dir_, request.dump(), "prlimit --fsize=" + std::to_string(kLimit));
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_FALSE(run.response.is_discarded());
  EXPECT_FALSE(run.response.contains("error")) << run.response.dump();
  EXPECT_EQ(run.response["results"][2]["vt"], "text");
  EXPECT_LE(std::filesystem::file_size(docs_ + "Quality_handbook.txt"), static_cast<uintmax_t>(kLimit));
  // The failure goes to ulxdebug64.log in the temporary folder, with the system's "File too large"
  // message.
  EXPECT_NE(testing::ReadFileBytes(dir_.File("ulxdebug64.log")).find("File too large"), std::string::npos);
}

// The plant photo of the demo: 400 high made from its content (with the view event), 80
// high from its stored thumbnail, and the second request answered from the thumbs folder.
TEST_F(DocumentInvokeTest, GetThumbnailResamplesStoresAndCaches) {
  const char* kPlantPhoto = "20150201000000008";
  const auto thumbnail = [&](const char* height) {
    return Path(Page("", {Call("GetThumbnail", {ConStr(), docs_, kPlantPhoto, height, kAnna,
                                                "10.0.0.7", ""})})[0]);
  };
  // The published row's Hash is part of each thumbnail's file name.
  const std::string hash =
      Scalar("select Hash from DocumentPublished where DocumentID = '" + std::string(kPlantPhoto) + "'");
  const std::string large = thumbnail("400");
  EXPECT_EQ(large, docs_ + "thumbs/" + kPlantPhoto + "_" + hash + "_400.jpg");
  // An empty height gives the 80 high thumbnail.
  const std::string small = thumbnail("");
  EXPECT_EQ(small, docs_ + "thumbs/" + kPlantPhoto + "_" + hash + "_80.jpg");
  const std::string large_picture = testing::ReadFileBytes(large);
  // Every JPEG file begins with the bytes FF D8.
  EXPECT_EQ(large_picture.substr(0, 2), "\xFF\xD8");
  EXPECT_GT(testing::ReadFileBytes(small).size(), 100u);

  // The time is set back as for GetDoc: if it stays unchanged, the third request was answered from
  // the thumbs folder.
  const utimbuf old_times{1000000000, 1000000000};
  ASSERT_EQ(utime(large.c_str(), &old_times), 0);
  EXPECT_EQ(thumbnail("400"), large);
  struct stat info {};
  ASSERT_EQ(stat(large.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1000000000);  // not made again
  // Three requests leave only two events marked 'webimage' from this IP, so not every thumbnail
  // request records one.
  EXPECT_EQ(Scalar("select count(*) from DocumentEvents where EventType = 7 and Hash = 'webimage' "
                   "and Host = '10.0.0.7'"),
            "2");
}

}  // namespace
}  // namespace sorrel
