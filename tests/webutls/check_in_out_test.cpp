// checkout, checkin, ULXUploadDraft and FileProperties against the demo database and real
// files.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "codecs/file_hash.h"
#include "document_fixture.h"

namespace sorrel::testing {
namespace {

// Wraps the checkout, checkin and ULXUploadDraft members, reading back the out-arguments they
// write into their Args. Each workstation gets its own connection string, so checkouts on ws1 and
// ws2 look like two machines to the members.
class CheckInOutTest : public DocumentMembersTest {
 protected:
  // Answers the deciphered path; `error` gets the error argument.
  std::string Checkout(const std::string& id, const std::string& workstation, std::string& error,
                       const std::string& docpath = "") {
    // Slots: 0 connection, 1 target folder, 2 document id, 4 user, 5 IP, 7 error out. An empty
    // docpath means the test's own folder.
    Args args{Variant::Text(ConnectionOf(workstation)),
              Variant::Text(docpath.empty() ? files_.path() : docpath), Variant::Text(id),
              Variant::Text(""), Variant::Text(kAnna), Variant::Text("10.0.0.7"), Variant::Text(""),
              Variant::Text("")};
    // checkout answers the path enciphered with the system key, so it is deciphered before it is
    // compared.
    const std::string path = Deciphered(web_.Call("checkout", args));
    // Read after the call, because checkout writes its error text back into slot 7.
    error = args[7].AsText();
    return path;
  }
  int32_t Checkin(const std::string& id, const std::string& file, const std::string& workstation,
                  std::string& error, const std::string& comment = "") {
    // Slots: 0 connection, 1 id, 2 file, 3 user, 4 folder out, 5 IP, 6 comment, 7 error out.
    Args args{Variant::Text(ConnectionOf(workstation)), Variant::Text(id), Variant::Text(file),
              Variant::Text(kAnna), Variant::Text(""), Variant::Text("10.0.0.7"),
              Variant::Text(comment), Variant::Text("")};
    const int32_t result = web_.Call("checkin", args).AsInt32();
    // Slot 4 is written back with the document's folder id; it is kept for tests that check it.
    folder_ = args[4].AsText();
    error = args[7].AsText();
    return result;
  }
  int32_t Upload(const std::string& file, const std::string& name = "") {
    // Slots: 0 connection, 1 file, 2 user, 3 folder out, 4 IP, 5 comment, 6 optional name. The
    // comment is always "please review".
    Args args{Variant::Text(db_.connection_string()), Variant::Text(file), Variant::Text(kAnna),
              Variant::Text(""), Variant::Text("10.0.0.7"), Variant::Text("please review"),
              Variant::Text(name)};
    const int32_t result = web_.Call("ULXUploadDraft", args).AsInt32();
    folder_ = args[3].AsText();
    return result;
  }
  std::string CheckedOutHost(const std::string& id) {
    // IsNull turns a NULL host into "", so "not checked out" compares equal to the empty string.
    return db_.Scalar("select IsNull(CheckedOutHost, '') from Documents where DocumentID = '" + id + "'");
  }

  // Holds the folder from the last Checkin or Upload; other calls leave it as it was.
  std::string folder_;
};

TEST_F(CheckInOutTest, CheckoutWritesTheDraftNamedWithTheIdAndMarksTheWorkstation) {
  // Seeded with a value so that the check below proves checkout clears the error slot.
  std::string error = "before";
  const std::string path = Checkout(kHandbook, "ws1", error);
  // The file name is the document's name with the id in square brackets, placed directly in the
  // target folder.
  EXPECT_EQ(path, files_.path() + "Quality_handbook[" + kHandbook + "].txt");
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadFileBytes(path), Draft(kHandbook));
  EXPECT_EQ(CheckedOutHost(kHandbook), "ws1");
  // The fake environment records each pause; exactly one pause of 100 must happen during a
  // checkout.
  EXPECT_EQ(db_.env().sleeps(), std::vector<int>{100});  // the pause before the event procedure
  // Event 9 must carry the hash of the file actually written and the workstation as host.
  EXPECT_EQ(db_.Scalar("select EventType || '|' || Hash || '|' || Host from DocumentEvents "
                       "where DocumentID = '" + std::string(kHandbook) + "' and EventType = 9"),
            "9|" + GetFileHash(path) + "|ws1");

  // Without a draft the published content is handed out.
  EXPECT_EQ(ReadFileBytes(Checkout(kPolicy, "ws1", error)), Published(kPolicy));
}

TEST_F(CheckInOutTest, CheckoutOnAnotherWorkstationIsRefusedAndWritesNothing) {
  std::string error;
  Checkout(kHandbook, "ws1", error);
  // The file is removed so that the next check proves the refused checkout writes nothing.
  std::filesystem::remove(files_.path() + "Quality_handbook[" + std::string(kHandbook) + "].txt");
  const std::string path = Checkout(kHandbook, "ws2", error);
  EXPECT_EQ(error, "Checked out by other workstation: ws1");
  // Even when refused, checkout still answers the path it would have used.
  EXPECT_EQ(path, files_.path() + "Quality_handbook[" + kHandbook + "].txt");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(CheckedOutHost(kHandbook), "ws1");
}

TEST_F(CheckInOutTest, CheckinStoresTheNewDraftKeepsTheOldOneAsBackupAndClearsTheCheckout) {
  std::string error;
  const std::string old_draft = Draft(kHandbook);
  const std::string path = Checkout(kHandbook, "ws1", error);
  // This text is 26 bytes ("Quality handbook, edited" is 24 plus CR LF), which is the size
  // expected in SizeOrg.
  WriteFileBytes(path, "Quality handbook, edited\r\n");
  const std::string hash = GetFileHash(path);

  EXPECT_EQ(Checkin(kHandbook, path, "ws1", error, "typo fixed"), 0);
  EXPECT_EQ(error, "");
  // The folder slot is filled with the folder id of the demo document.
  EXPECT_EQ(folder_, "20100429102126000");
  // A successful check-in deletes the user's file.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Draft(kHandbook), "Quality handbook, edited\r\n");
  EXPECT_EQ(db_.Scalar("select Hash || '|' || SizeOrg from DocumentDrafts where DocumentID = '" +
                       std::string(kHandbook) + "'"),
            hash + "|26");
  EXPECT_EQ(Published(kHandbook).substr(0, 16), "Quality handbook");  // unchanged
  // The newest backup, highest EventID first, must hold the draft that was replaced.
  EXPECT_EQ(StoredContent("select DocumentBinary from DocumentBackups where DocumentID = '" +
                          std::string(kHandbook) + "' order by EventID desc"),
            old_draft);
  EXPECT_EQ(CheckedOutHost(kHandbook), "");
  // Event 8 records the new hash, the German description naming the user, and the page's IP.
  EXPECT_NE(Events(kHandbook).find("8|" + hash + "|Anna Berg hat das Dokument eingecheckt|10.0.0.7\n"),
            std::string::npos);
  EXPECT_EQ(Count("DocumentComments", "Comment = 'typo fixed'"), "1");
}

// Checking in the bytes that were just checked out finds the stored hash unchanged.
TEST_F(CheckInOutTest, AnUnchangedFileRecordsEvent16AndStoresNothing) {
  std::string error;
  const std::string path = Checkout(kHandbook, "ws1", error);
  const std::string hash = GetFileHash(path);
  // The backup count before the check-in; an unchanged file must not add a backup.
  const std::string backups = Count("DocumentBackups");
  EXPECT_EQ(Checkin(kHandbook, path, "ws1", error), 0);
  EXPECT_EQ(error, "");
  EXPECT_EQ(Count("DocumentBackups"), backups);
  EXPECT_NE(Events(kHandbook).find("16|" + hash + "|Anna Berg hat das Dokument unverändert eingecheckt|"),
            std::string::npos);
  // No event 8 with this hash: an unchanged check-in records event 16 instead.
  EXPECT_EQ(Count("DocumentEvents", "EventType = 8 and Hash = '" + hash + "'"), "0");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CheckInOutTest, RefusedCheckinsDeleteTheFileAndStoreNothing) {
  std::string error;
  Checkout(kHandbook, "ws1", error);
  const std::string draft = Draft(kHandbook);
  const std::string id = kHandbook;
  struct Case {
    std::string file;
    std::string workstation;
    int32_t result;
    std::string error;
  };
  // Expected result codes: 1 blocked extension, 4 name without the id, 0 with an error text for
  // the wrong workstation. The second case shows the extension is trimmed and lower-cased before
  // it is matched.
  const Case cases[] = {
      {"report[" + id + "].j", "ws1", 1, "Blocked extension: .j - .exe;.js;.bat"},
      {"report[" + id + "].EXE ", "ws1", 1, "Blocked extension: .exe - .exe;.js;.bat"},
      {"report-without-the-id.txt", "ws1", 4, "File must contain the ID"},
      {"report[" + id + "].txt", "ws2", 0,
       "Checkin aborted - document checked out on workstation: ws1 current: ws2"},
  };
  // Each refused file must be deleted, whatever the reason it was refused.
  for (const Case& c : cases) {
    const std::string file = files_.path() + c.file;
    WriteFileBytes(file, "new content");
    EXPECT_EQ(Checkin(id, file, c.workstation, error), c.result) << c.file;
    EXPECT_EQ(error, c.error) << c.file;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.file;
  }
  // A file that does not exist answers 2, and the error names the full path.
  EXPECT_EQ(Checkin(id, files_.path() + "missing[" + id + "].txt", "ws1", error), 2);
  EXPECT_EQ(error, "File not found: " + files_.path() + "missing[" + id + "].txt");
  // A folder is no file: not found, and it stays.
  const std::string folder = files_.path() + "folder[" + id + "].txt";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(Checkin(id, folder, "ws1", error), 2);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // After all these refusals the stored draft and the checkout are as before.
  EXPECT_EQ(Draft(kHandbook), draft);
  EXPECT_EQ(CheckedOutHost(kHandbook), "ws1");
}

TEST_F(CheckInOutTest, AnUnreadableBlockedExtensionListRefusesTheCheckinAndKeepsTheFile) {
  std::string error;
  const std::string path = Checkout(kHandbook, "ws1", error);
  const std::string draft = Draft(kHandbook);
  WriteFileBytes(path, "edited while the settings cannot be read");
  // Renaming the settings table makes the query for blocked extensions fail.
  db_.Exec("alter table websettings rename to websettings_away");

  // Result 1 is the blocked-extension code, used here because the list cannot be checked.
  EXPECT_EQ(Checkin(kHandbook, path, "ws1", error), 1);
  EXPECT_EQ(error.rfind("Can not check in - the list of blocked extensions could not be read: ", 0), 0u)
      << error;
  EXPECT_TRUE(std::filesystem::exists(path));  // the user's only copy of the edits
  EXPECT_EQ(Draft(kHandbook), draft);
  EXPECT_EQ(CheckedOutHost(kHandbook), "ws1");

  // An upload is refused as well; its file goes, as in every outcome of an upload.
  const std::string upload = files_.path() + "new_report.txt";
  WriteFileBytes(upload, "fresh upload");
  const std::string drafts = Count("DocumentDrafts");
  // The upload also answers 1 and adds no draft row.
  EXPECT_EQ(Upload(upload), 1);
  EXPECT_EQ(Count("DocumentDrafts"), drafts);
}

TEST_F(CheckInOutTest, AFileWithoutExtensionIsNeverBlocked) {
  std::string error;
  // The name has no dot, so there is no extension to block; the id sits in it without brackets and
  // still counts.
  const std::string file = files_.path() + "notes" + kPolicy;
  WriteFileBytes(file, "plain notes");
  // kPolicy has no draft yet, so this check-in creates one.
  EXPECT_EQ(Checkin(kPolicy, file, "ws1", error), 0);
  EXPECT_EQ(error, "");
  EXPECT_EQ(Draft(kPolicy), "plain notes");
}

TEST_F(CheckInOutTest, AFileInUseIsNotCheckedInUnlessViewersKeepSuchFilesOpen) {
  std::string error;
  for (const char* extension : {".txt", ".pdf"}) {
    const std::string file = files_.path() + "held[" + kPolicy + "]" + extension;
    WriteFileBytes(file, std::string("held ") + extension);
    // The test holds an exclusive flock on the file while the member runs.
    const int holder = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // Both cases answer 0; the outcome shows only in the error text and the files.
    EXPECT_EQ(Checkin(kPolicy, file, "ws1", error), 0);
    ::close(holder);
    if (std::string(extension) == ".txt") {
      EXPECT_EQ(error, "Can not check in - file is in use: " + file);
      // kPolicy had no draft and none was stored, so the helper answers "(no row)".
      EXPECT_EQ(Draft(kPolicy), "(no row)");
      EXPECT_FALSE(std::filesystem::exists(file));
    } else {
      // The check-in goes ahead, and reading the locked file fails: the page is told, and
      // the file stays.
      EXPECT_EQ(error, "Can not check in - file could not be read: " + file);
      EXPECT_TRUE(std::filesystem::exists(file));
    }
  }
}

TEST_F(CheckInOutTest, ACheckinThatStoresNothingSaysWhyKeepsTheFileAndRecordsNoEvent) {
  std::string error;
  const std::string path = Checkout(kHandbook, "ws1", error);
  const std::string where = " where DocumentID = '" + std::string(kHandbook) + "'";
  // Snapshot of the draft bytes, its hash, the backup count and the count of event 8; a check-in
  // that stores nothing must leave all four unchanged.
  const auto state = [&] {
    return db_.Rows("select DocumentBinary, Hash, (select count(*) from DocumentBackups), "
                    "(select count(*) from DocumentEvents where EventType = 8) from DocumentDrafts" + where);
  };
  const std::string before = state();
  struct Case {
    std::string content;
    bool refuse;  // the database refuses the content, as a full disk would
    std::string error;
  };
  const Case cases[] = {
      {"", false, "Can not check in - file is empty: " + path},
      {"edited", true, "Can not check in - database or disk is full"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path, c.content);
    // Makes the database refuse writes to the draft content with the given message, as a full disk
    // would.
    if (c.refuse) db_.RefuseUpdates("DocumentDrafts", "DocumentBinary", "database or disk is full");
    // Both cases answer 0 and report the cause only in the error text.
    EXPECT_EQ(Checkin(kHandbook, path, "ws1", error), 0);
    // A server's message carries more around the trigger's text (PostgreSQL: "[P0001] ERROR: ").
    if (c.refuse) {
      EXPECT_EQ(error.rfind("Can not check in - ", 0), 0u) << error;
      EXPECT_NE(error.find("database or disk is full"), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, c.error);
    }
    // The user's file still holds what was written, including the empty case.
    EXPECT_EQ(ReadFileBytes(path), c.content) << "the user's file stays";
    EXPECT_EQ(state(), before) << c.error;
    // A failed check-in keeps the document checked out on ws1.
    EXPECT_EQ(CheckedOutHost(kHandbook), "ws1");
  }
  // The draft's hash still describes the draft's content.
  WriteFileBytes(files_.path() + "draft.txt", Draft(kHandbook));
  // The stored hash equals the hash of the stored content written back to a file, so the refused
  // update left no mismatch.
  EXPECT_EQ(db_.Scalar("select Hash from DocumentDrafts" + where), GetFileHash(files_.path() + "draft.txt"));
}

TEST_F(CheckInOutTest, UploadsOnTwoMachinesInOneMillisecondMakeTwoDocuments) {
  // Two machines on one database, with clocks that agree: both draw the same document id.
  OtherMachineEnv env_a(db_.dir().path(), db_.dir().path());
  OtherMachineEnv env_b(db_.dir().path(), db_.dir().path());
  TWebUtls a(env_a);
  TWebUtls b(env_b);
  const std::string before = Count("Documents", "1 = 1");
  int n = 0;
  // Each machine uploads its own file; both uploads must succeed with 0.
  for (TWebUtls* web : {&a, &b}) {
    const std::string file = files_.path() + "Report_" + std::to_string(++n) + ".txt";
    WriteFileBytes(file, "report " + std::to_string(n));
    Args args{Variant::Text(db_.connection_string()), Variant::Text(file), Variant::Text(kAnna),
              Variant::Text(""), Variant::Text("10.0.0.7"), Variant::Text(""), Variant::Text("")};
    EXPECT_EQ(web->Call("ULXUploadDraft", args).AsInt32(), 0);
  }
  // Two new documents, even though both machines drew the same id at first.
  EXPECT_EQ(std::stoi(Count("Documents", "1 = 1")), std::stoi(before) + 2);
  // Descriptions come from the file names (Report_1 becomes "Report 1"), so the order is fixed:
  // the first id is the first upload's.
  const std::string ids = db_.Rows("select DocumentID from Documents where Description like 'Report %' "
                                   "order by Description", "|", ",");
  // 36 is two 17-character ids plus two one-character separators, so the second id starts at
  // offset 18.
  EXPECT_EQ(ids.size(), 36u) << ids;
  EXPECT_NE(ids.substr(0, 17), ids.substr(18, 17));
  EXPECT_EQ(Draft(ids.substr(18, 17)), "report 2") << "the second upload's content went to its own id";
}

TEST_F(CheckInOutTest, UploadCreatesADraftDocumentWithMailAndCommentOnce) {
  const std::string file = files_.path() + "My_Report_2015.docx";
  WriteFileBytes(file, "a report");
  // The description is built from the file name: underscores become spaces and the extension is
  // dropped.
  EXPECT_EQ(Upload(file), 0);
  EXPECT_EQ(folder_, "20100429102126000");
  EXPECT_FALSE(std::filesystem::exists(file));
  const std::string id = db_.Scalar("select DocumentID from Documents where Description = 'My Report 2015'");
  ASSERT_EQ(id.size(), 17u);
  // The new document keeps the folder id and the uploaded file's extension.
  EXPECT_EQ(db_.Scalar("select FolderID || Extension from Documents where DocumentID = '" + id + "'"),
            "20100429102126000.docx");
  EXPECT_EQ(Draft(id), "a report");
  const std::string mail = db_.Scalar("select MailID from Mails where DocumentID = '" + id + "'");
  // Event 40 carries the mail id in its hash column.
  EXPECT_NE(Events(id).find("40|" + mail + "|"), std::string::npos);  // the mail event
  // Event 8 exists and follows at least one earlier event.
  EXPECT_NE(Events(id).find("\n8|"), std::string::npos);
  EXPECT_EQ(Count("DocumentComments", "DocumentID = '" + id + "' and Comment = 'please review'"), "1");

  WriteFileBytes(file, "a report");
  // The same bytes uploaded again answer 3 and create nothing, even under a new name; the file is
  // still deleted.
  EXPECT_EQ(Upload(file, "Another name"), 3);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Count("Documents", "Description = 'Another name'"), "0");

  WriteFileBytes(files_.path() + "tool.exe", "MZ");
  // A blocked extension answers 1 and the file is deleted.
  EXPECT_EQ(Upload(files_.path() + "tool.exe"), 1);
  EXPECT_FALSE(std::filesystem::exists(files_.path() + "tool.exe"));
  // A missing file answers 2.
  EXPECT_EQ(Upload(files_.path() + "missing.txt"), 2);
}

TEST_F(CheckInOutTest, FilePropertiesTellExtensionSizeHashAndFolder) {
  const std::string file = files_.path() + "Report.TXT";
  WriteFileBytes(file, "abc");
  // Slot 0 is the path; slots 1 to 4 are filled with extension, size, hash and folder; slot 5 is
  // the error text.
  Args args{Variant::Text(file), Variant(), Variant(), Variant(), Variant(), Variant::Text("kept")};
  EXPECT_EQ(web_.Call("FileProperties", args).AsInt32(), 0);
  // The extension keeps its case as in the file name.
  EXPECT_EQ(args[1], Variant::Text(".TXT"));
  EXPECT_EQ(args[2], Variant::Int32(3));
  // The hash of the three bytes "abc", in upper-case hex.
  EXPECT_EQ(args[3], Variant::Text("900150983CD24FB0D6963F7D28E17F72"));
  // The folder is answered with its trailing delimiter.
  EXPECT_EQ(args[4], Variant::Text(files_.path()));
  // On success the error slot is not touched.
  EXPECT_EQ(args[5], Variant::Text("kept"));

  Args missing{Variant::Text(files_.path() + "gone.txt"), Variant(), Variant(), Variant(), Variant(), Variant()};
  EXPECT_EQ(web_.Call("FileProperties", missing).AsInt32(), 1);
  EXPECT_EQ(missing[5], Variant::Text("File does not exist: " + files_.path() + "gone.txt"));
  // For a missing file the result is 1, the error names the path, and the outputs stay empty.
  EXPECT_TRUE(missing[1].IsEmpty());
}

TEST_F(CheckInOutTest, CheckoutRefusesAnIdThatWouldLeaveTheFolderBeforeAnythingHappens) {
  const std::string docs = files_.path() + "web/docs/";
  std::filesystem::create_directories(docs);
  // One id climbs out of the folder and one ends in a tab; both must throw before anything is
  // done.
  for (const std::string& id : {std::string(kHandbook) + "/../../co-escaped", std::string(kHandbook) + "\t"}) {
    std::string error;
    EXPECT_THROW(Checkout(id, "ws1", error, docs), BoundaryError) << id;
  }
  // No file is written anywhere under the test folder, not even in the docs subfolder.
  EXPECT_EQ(FilesUnder(files_.path()), std::vector<std::string>{});
  // Neither the checkout mark nor event 9 is recorded.
  EXPECT_EQ(CheckedOutHost(kHandbook), "");
  EXPECT_EQ(Count("DocumentEvents", "EventType = 9"), "0");
}

TEST_F(CheckInOutTest, DocumentIdsFromThePageCannotChangeTheDatabase) {
  const std::string documents = Count("Documents");
  std::string error;
  // Ids that would end or extend a statement if pasted into SQL.
  for (const std::string hostile : {"1; drop table Documents", "x'; drop table Documents; --"}) {
    Checkout(hostile, "ws1", error);
    const std::string file = files_.path() + "f" + hostile + ".txt";
    WriteFileBytes(file, "content");
    // The check-in answers 0 for these ids.
    EXPECT_EQ(Checkin(hostile, file, "ws1", error), 0);
  }
  // The table still exists and still has the same number of rows.
  EXPECT_EQ(Count("Documents"), documents);
}

}  // namespace
}  // namespace sorrel::testing
