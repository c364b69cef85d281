// GetDoc, GetDraft, GetPDF and GetHistory against the demo database and real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include "codecs/file_hash.h"
#include "codecs/file_name.h"
#include "document_fixture.h"

namespace sorrel::testing {
namespace {

// Calls the retrieval members as a page does: GetDoc takes its id from the DocumentID property,
// and every answer is deciphered.
class RetrievalTest : public DocumentMembersTest {
 protected:
  // Puts the id first, because GetDoc reads DocumentID from the object and not from its arguments.
  std::string GetDoc(const std::string& id, const std::string& docpath) {
    web_.Put("DocumentID", Variant::Text(id));
    Args args{Variant::Text(docpath), Variant::Text("")};
    return Deciphered(web_.Call("GetDoc", args));
  }
  std::string Call(const char* member, Args args) { return Deciphered(web_.Call(member, args)); }
};

TEST_F(RetrievalTest, GetDocWritesThePublishedContentUnderTheMaskAndRecordsTheView) {
  const std::string path = GetDoc(kManual, files_.path());
  // The default mask gives "name (id)", with the description turned into a file name.
  EXPECT_EQ(path, files_.path() + "Quality_manual__v2 (" + kManual + ").docx");
  EXPECT_EQ(ReadFileBytes(path), Published(kManual));
  EXPECT_EQ(Events(kManual),
            "7|" + GetFileHash(path) + "|Anna Berg hat das Dokument geöffnet|10.0.0.7\n");
}

TEST_F(RetrievalTest, ASecondGetDocSendsTheHashAndLeavesTheCurrentFileAlone) {
  const std::string path = GetDoc(kPolicy, files_.path());
  // Sets the file's modification time to a known past value, so a rewrite would show as a new
  // time.
  const utimbuf old_times{1000000000, 1000000000};
  ASSERT_EQ(utime(path.c_str(), &old_times), 0);
  EXPECT_EQ(GetDoc(kPolicy, files_.path()), path);
    struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The second GetDoc found the file current and did not rewrite it.
  EXPECT_EQ(info.st_mtime, 1000000000);  // not written again
  const std::string views = "DocumentID = '" + std::string(kPolicy) + "' and EventType = 7";
  EXPECT_EQ(Count("DocumentEvents", views), "2");
  // Both views carry the hash of the file on disk.
  EXPECT_EQ(Count("DocumentEvents", views + " and Hash = '" + GetFileHash(path) + "'"), "2");

  WriteFileBytes(path, "changed on disk");  // a stale copy is replaced
  GetDoc(kPolicy, files_.path());
  EXPECT_EQ(ReadFileBytes(path), Published(kPolicy));
  // After the stale copy is replaced, the third view also carries the hash of the file written.
  EXPECT_EQ(Count("DocumentEvents", views + " and Hash = '" + GetFileHash(path) + "'"), "3");

  // A target without a file sends no hash, whatever the object sent before.
  const std::string other = GetDoc(kPolicy, files_.path() + "other/");
  EXPECT_EQ(ReadFileBytes(other), Published(kPolicy));
}

TEST_F(RetrievalTest, FileNamesFollowMaskArchiveFlagAndTheCutDescription) {
  const std::string long_description(250, 'x');
  db_.Exec("update Documents set Description = '" + long_description + ": y' where DocumentID = '" +
           kPolicy + "'");
  // The 250-character description is cut to 200 characters, so ": y" never shows.
  const std::string name = std::string(200, 'x');
  struct Case {
    const char* setup;
    std::string docpath;
    std::string file;
  };
  // Each setup builds on the previous one. Only the first %n in the mask is replaced. An archived
  // document ignores the mask and gains " archive". Status 5001 gains " withdrawn". A folder
  // without a trailing delimiter ("docs") is glued straight onto the name. An empty mask falls
  // back to "name (id)".
  const Case cases[] = {
      {"update SetGeneral set docFmtPublished = '%c %n-%n (%id)'", files_.path(),
       "HR-007 " + name + "-%n (" + kPolicy + ").txt"},
      {"update Documents set Archive = 1", files_.path(), name + " (" + kPolicy + ") archive.txt"},
      {"update Documents set Archive = 0, Status = 5001", files_.path() + "docs",
       "docs" + name + " (" + kPolicy + ") withdrawn.txt"},
      {"update Documents set Status = 450", files_.path(), "HR-007 " + name + "-%n (" + kPolicy + ").txt"},
      {"update SetGeneral set docFmtPublished = ''", files_.path(), name + " (" + kPolicy + ").txt"},
  };
  // Starts from status 450, so the first case shows the mask on a document with an ordinary
  // status.
  db_.Exec("update Documents set Status = 450");
  for (const Case& c : cases) {
    db_.Exec(c.setup);
    const std::string path = GetDoc(kPolicy, c.docpath);
    EXPECT_EQ(path, files_.path() + c.file) << c.setup;
    EXPECT_EQ(ReadFileBytes(path), Published(kPolicy)) << c.setup;
  }
}

TEST_F(RetrievalTest, GetDocOfAnUnknownDocumentFailsAtTheBoundaryOnlyWhenItCannotRead) {
  // No row: the name and extension are empty, nothing is written, the path comes back.
  EXPECT_EQ(GetDoc("20159999999999999", files_.path()), files_.path() + " (20159999999999999)");
  EXPECT_FALSE(std::filesystem::exists(files_.path() + " (20159999999999999)"));
  // A database that cannot be opened throws instead of answering a path.
  web_.Put("ConStr", Variant::Text("Data Source=" + files_.path() + "missing.db"));
  EXPECT_THROW(GetDoc(kPolicy, files_.path()), BoundaryError);
}

TEST_F(RetrievalTest, GetDraftWritesTheDraftAndRecordsEvent41) {
  web_.Put("DocumentID", Variant::Text(kHandbook));
  // The folder argument is a prefix: "d_" is joined to the file name with no delimiter.
  const std::string path = Call("GetDraft", {Variant::Text(files_.path() + "d_"), Variant::Text("")});
  // A draft's file name has no id part, unlike the name GetDoc uses.
  EXPECT_EQ(path, files_.path() + "d_Quality_handbook.txt");
  EXPECT_EQ(ReadFileBytes(path), Draft(kHandbook));
  // Reading a draft records event 41 with the hash of the file written.
  EXPECT_NE(Events(kHandbook).find("41|" + GetFileHash(path) + "|"), std::string::npos);

  // Without a draft nothing is written; a file already there stays.
  web_.Put("DocumentID", Variant::Text(kPolicy));
  WriteFileBytes(files_.path() + "Travel_policy.txt", "old");
  Call("GetDraft", {Variant::Text(files_.path()), Variant::Text("")});
  // kPolicy has no draft, so the existing file keeps its content.
  EXPECT_EQ(ReadFileBytes(files_.path() + "Travel_policy.txt"), "old");
}

TEST_F(RetrievalTest, GetPDFReplacesTheFileOrLeavesNoneWhileTheRenditionIsNotReady) {
  web_.Put("DocumentID", Variant::Text(kManual));
  const std::string expected = files_.path() + "Quality_manual__v2.pdf";
  WriteFileBytes(expected, "stale");
  // A stale file at the target is overwritten with the stored rendition.
  EXPECT_EQ(Call("GetPDF", {Variant::Text(files_.path())}), expected);
  EXPECT_EQ(ReadFileBytes(expected),
            StoredContent("select DocumentBinary from DocumentPDF where DocumentID = '" +
                          std::string(kManual) + "'"));
  // With Status set to 1 the rendition is not ready: the path is still answered, but the old file
  // is removed and nothing new is written.
  db_.Exec("update DocumentPDF set Status = 1");
  EXPECT_EQ(Call("GetPDF", {Variant::Text(files_.path())}), expected);
  EXPECT_FALSE(std::filesystem::exists(expected));
}

TEST_F(RetrievalTest, GetHistoryFetchesTheBackupAgainIntoTheHistoryFolder) {
  const std::string folder = files_.path() + "web";  // no trailing delimiter: one is added
  // The delimiter and a history subfolder are added to the folder.
  const std::string expected = folder + "/history/Quality_handbook.txt";
  const std::string backup = StoredContent(
      "select DocumentBinary from DocumentBackups where EventID = '" + std::string(kHandbookBackupEvent) + "'");
  const std::string events_before = Events(kHandbook);
  EXPECT_EQ(Call("GetHistory", {Variant::Text(folder), Variant::Text(kHandbookBackupEvent)}), expected);
  EXPECT_EQ(ReadFileBytes(expected), backup);
  WriteFileBytes(expected, "stale");
  // A stale copy is fetched again from the backup.
  Call("GetHistory", {Variant::Text(folder), Variant::Text(kHandbookBackupEvent)});
  EXPECT_EQ(ReadFileBytes(expected), backup);
  EXPECT_EQ(Events(kHandbook), events_before);  // reading a version is no event

  // A history folder that cannot be made still answers the path; no file is written.
  const std::string blocked = files_.path() + "blocked";
  std::filesystem::create_directory(blocked);
  // A file named "history" blocks the subfolder from being made.
  WriteFileBytes(blocked + "/history", "a file where the folder would go");
  EXPECT_EQ(Call("GetHistory", {Variant::Text(blocked), Variant::Text(kHandbookBackupEvent)}),
            blocked + "/history/Quality_handbook.txt");
}

TEST_F(RetrievalTest, AStoredSizeIsAHintAndBytesAfterTheStreamDoNotHideTheContent) {
  const std::string handbook_draft = Draft(kHandbook);
  const std::string manual = Published(kManual);
  const std::string manual_pdf = StoredContent(
      "select DocumentBinary from DocumentPDF where DocumentID = '" + std::string(kManual) + "'");
  const std::string backup = StoredContent(
      "select DocumentBinary from DocumentBackups where EventID = '" + std::string(kHandbookBackupEvent) + "'");
  // Every stored value claims 100 bytes and carries one zero byte after its stream.
  for (const char* table : {"DocumentPublished", "DocumentDrafts", "DocumentPDF", "DocumentBackups"}) {
    // SizeOrg claims 100 bytes and one zero byte is appended to each stored value; the SQL differs
    // between PostgreSQL and SQLite.
    db_.Exec(std::string("update ") + table + " set SizeOrg = 100, DocumentBinary = " +
             (db_.OnPostgres() ? "DocumentBinary || '\\x00'::bytea" : "cast(DocumentBinary || x'00' as blob)"));
  }
  // Both contents are longer than 100 bytes, so trusting the size would cut them and fail the
  // checks below.
  ASSERT_GT(manual.size(), 100u);
  ASSERT_GT(handbook_draft.size(), 100u);

  const std::string doc = GetDoc(kManual, files_.path());
  web_.Put("DocumentID", Variant::Text(kHandbook));
  const std::string draft = Call("GetDraft", {Variant::Text(files_.path() + "d_"), Variant::Text("")});
  web_.Put("DocumentID", Variant::Text(kManual));
  const std::string pdf = Call("GetPDF", {Variant::Text(files_.path())});
  const std::string history =
      Call("GetHistory", {Variant::Text(files_.path()), Variant::Text(kHandbookBackupEvent)});
  Args checkout{Variant::Text(db_.connection_string()), Variant::Text(files_.path()), Variant::Text(kHandbook),
                Variant::Text(""), Variant::Text(kAnna), Variant::Text(""), Variant::Text(""), Variant::Text("")};
  const std::string edit = Deciphered(web_.Call("checkout", checkout));

  EXPECT_EQ(ReadFileBytes(doc), manual);
  EXPECT_EQ(ReadFileBytes(draft), handbook_draft);
  EXPECT_EQ(ReadFileBytes(pdf), manual_pdf);
  EXPECT_EQ(ReadFileBytes(history), backup);
  EXPECT_EQ(ReadFileBytes(edit), handbook_draft);
  // The events name the hash of the content delivered.
  EXPECT_NE(Events(kManual).find("7|" + GetFileHash(doc) + "|"), std::string::npos);
  EXPECT_NE(Events(kHandbook).find("41|" + GetFileHash(draft) + "|"), std::string::npos);
  EXPECT_NE(Events(kHandbook).find("9|" + GetFileHash(edit) + "|"), std::string::npos);
  // The trailing byte is reported in the log, not treated as content.
  EXPECT_NE(Log().find("1 bytes after the end of the stream ignored"), std::string::npos);
}

TEST_F(RetrievalTest, IdentifiersFromThePageReachSqlQuoted) {
  const std::string documents = Count("Documents");
  const std::string backups = Count("DocumentBackups");
  for (const std::string hostile :
       {"1; drop table Documents", "x' ; drop table Documents; --", "1 or 1=1"}) {
    // No document has such an id: the names answered take no description and no extension
    // from the database ("1 or 1=1" unquoted would match every row).
    EXPECT_EQ(GetDoc(hostile, files_.path()), files_.path() + " (" + hostile + ")");
    web_.Put("DocumentID", Variant::Text(hostile));
    // With no matching draft the answer is the folder alone.
    EXPECT_EQ(Call("GetDraft", {Variant::Text(files_.path()), Variant::Text("")}), files_.path());
    Call("GetPDF", {Variant::Text(files_.path())});
    Call("GetHistory", {Variant::Text(files_.path()), Variant::Text(hostile)});
  }
  EXPECT_EQ(Count("Documents"), documents);
  EXPECT_EQ(Count("DocumentBackups"), backups);
  // The views are recorded under that id: GetDoc, GetDraft, GetPDF.
  EXPECT_EQ(Count("DocumentEvents", "DocumentID = '1 or 1=1'"), "3");
}

// ---- Hostile values: files stay in the page's folder, within the file system's limits ----

TEST_F(RetrievalTest, IdsThatWouldLeaveTheFolderAreRefusedBeforeAnythingIsWritten) {
  const std::string docs = files_.path() + "web/docs/";
  std::filesystem::create_directories(docs);
  const std::string events = Count("DocumentEvents");
  const std::string manual = kManual;
  // Ids that would climb out of the folder, make a subfolder, or carry a line feed or a NUL.
  for (const std::string& id : {manual + "/../../escaped", manual + "/sub", std::string(".."),
                                manual + "..", manual + "\n", manual + std::string(1, '\0')}) {
    web_.Put("DocumentID", Variant::Text(id));
    Args args{Variant::Text(docs), Variant::Text("")};
    try {
      web_.Call("GetDoc", args);
      ADD_FAILURE() << "GetDoc accepted " << id;
    } catch (const BoundaryError& e) {
      // The error must name the invalid id.
      EXPECT_EQ(e.description().rfind("Invalid document id \"", 0), 0u) << e.description();
    }
  }
  // Nothing was written and no event was recorded for any of them.
  EXPECT_EQ(FilesUnder(files_.path()), std::vector<std::string>{});
  EXPECT_EQ(Count("DocumentEvents"), events);
}

TEST_F(RetrievalTest, ALinkAtTheTargetNameIsReplacedNotWrittenThrough) {
  const std::string outside = files_.path() + "outside.txt";
  WriteFileBytes(outside, "must stay");
  const std::string target = files_.path() + "Quality_manual__v2 (" + kManual + ").docx";
  // The target name is made a link to a file outside the document's name.
  ASSERT_EQ(::symlink(outside.c_str(), target.c_str()), 0);
  EXPECT_EQ(GetDoc(kManual, files_.path()), target);
  // The linked file keeps its content: the link itself is replaced, not written through.
  EXPECT_EQ(ReadFileBytes(outside), "must stay");
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ(ReadFileBytes(target), Published(kManual));
}

TEST_F(RetrievalTest, NamesAreCleanedAndCutToWhatTheFileSystemTakes) {
  // A stored code and description do not open folders or bring control characters in.
  db_.Exec("update SetGeneral set docFmtPublished = '%c %n (%id)'");
  const std::string line_feed = db_.OnPostgres() ? "chr(10)" : "char(10)";
  db_.Exec("update Documents set Documentcode = 'QM/../x', Description = 'line' || " + line_feed +
           " || 'break' where DocumentID = '" + std::string(kPolicy) + "'");
  // Slashes and the line feed each become an underscore, so no folder is opened and no control
  // character reaches the name.
  EXPECT_EQ(GetDoc(kPolicy, files_.path()), files_.path() + "QM_.._x line_break (" + kPolicy + ").txt");

  // 200 umlauts make 400 bytes: the name part is cut, the id part and extension stay.
  std::string umlauts;
  // Each "Ä" is two bytes in UTF-8, so the description is 400 bytes.
  for (int i = 0; i < 200; ++i) umlauts += "\xC3\x84";
  db_.Exec("update SetGeneral set docFmtPublished = ''");
  db_.Exec("update Documents set Description = '" + umlauts + "'");
  web_.Put("DocumentID", Variant::Text(kManual));
  const struct {
    std::string path;
    std::string ending;
    std::string content;
  } kCases[] = {
      {GetDoc(kManual, files_.path()), std::string(" (") + kManual + ").docx", Published(kManual)},
      {Call("GetDraft", {Variant::Text(files_.path()), Variant::Text("")}), ".docx", ""},
      {Call("GetPDF", {Variant::Text(files_.path())}), ".pdf",
       StoredContent("select DocumentBinary from DocumentPDF where DocumentID = '" + std::string(kManual) + "'")},
  };
  for (const auto& c : kCases) {
    const std::string name = c.path.substr(files_.path().size());
    // A name fits in 255 bytes. It is at least 254 because the cut falls between two-byte
    // characters, never inside one.
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_GE(name.size(), 254u) << name;
    // The name still starts with whole umlauts.
    EXPECT_EQ(name.rfind("\xC3\x84\xC3\x84", 0), 0u) << name;
    // The id part and extension survive the cut.
    EXPECT_EQ(name.substr(name.size() - c.ending.size()), c.ending);
    // kManual has no draft, so the draft case checks only the name.
    if (!c.content.empty()) {
      EXPECT_EQ(ReadFileBytes(c.path), c.content) << name;
    }
  }
}

TEST_F(RetrievalTest, AViewEventThatCannotBeWrittenIsLogged) {
  // A NUL in the IP would cut the statement short: it is refused, and the loss logged.
  web_.Put("ip", Variant::Text(std::string("10.0.0.1\0", 9)));
  const std::string path = GetDoc(kPolicy, files_.path());
  EXPECT_EQ(ReadFileBytes(path), Published(kPolicy));
  // The NUL keeps the event from being written at all.
  EXPECT_EQ(Events(kPolicy), "");
  const std::string log = Log();
  const size_t line = log.find("LogDocumentEvent: event ");
  ASSERT_NE(line, std::string::npos) << log;
  // "LogDocumentEvent: event " is 24 characters and the event id 17, so " not written" must begin
  // 41 characters after the match.
  EXPECT_EQ(log.find(" not written: The statement text holds a NUL character", line), line + 41) << log;
}

}  // namespace
}  // namespace sorrel::testing
