/*
 * Checks the reference schema and the demo content built on it. It covers creation refusing a file
 * that already exists, that every listed table and column can be queried, and how two tables
 * handle keys: a settings list that allows a repeated id, and test runs numbered by the database.
 * It also checks the demo rows, whose published documents are zlib-compressed with both sizes
 * stored beside them. Each test opens its own TestDatabase, with demo content only where kDemo is
 * requested.
 */
#include "refdb/reference_database.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "db/connection.h"
#include "db/stored_proc.h"
#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel::refdb {
namespace {

using db::Value;
using testing::TestDatabase;

TEST(ReferenceDatabaseTest, CreationRefusesAnExistingFile) {
  TestDatabase db;
  // The refusal concerns an existing file, which only the embedded database has.
  if (db.OnPostgres()) GTEST_SKIP() << "a file of the embedded database";
  EXPECT_THROW(CreateReferenceDatabase(db.file()), DatabaseError);
  EXPECT_THROW(CreateDemoDatabase(db.file(), db.env()), DatabaseError);
  // The connection string is the path placed after "Data Source=".
  EXPECT_EQ(ConnectionStringFor("/x/y.db"), "Data Source=/x/y.db");
}

TEST(ReferenceDatabaseTest, SchemaHoldsTheColumnsTheComponentsUse) {
  TestDatabase db;
  const char* statements[] = {
      "select DocumentID, Description, Extension, ULXVersNr, ULXCurrVersNr, Status, Archive, "
      "CheckedOutHost, Documentcode, ULXCreatorID, ULXApproverID, ULXApprover2ID, ulxPrePublisherID, "
      "ULXPublisherID, ULXApproved, ULXApproved2, ULXPrePublished, ULXPublished, PreApproverID, "
      "PreApproved, CentralPreApprovement, DocumentBinary, SizeOrg, SizeComp, Hash from Documents",
      "select extension, hash, DocumentBinary from DocumentPublished",
      "select Documentid, extension, hash, DocumentBinary from DocumentDrafts",
      "select EventID, DocumentID, extension, DocumentBinary from DocumentBackups",
      "select DocumentID, DocumentBinary from DocumentPDF",
      "select DocumentID, DocumentBinary from DocumentThumbnails",
      "select EventID, DocumentID, ContactID, EventDescription, EventType, Version, Hash, Extension, "
      "EventNotes, SessionAndUser, Host, NextAction, IDExtendedApprover from DocumentEvents",
      "select EventType, msg, ger from EventMessages",
      "select id, Approver2Enabled, Prepublished, CPAEnabled, PDF, LMRD, SeparationofDuty, Jobs, "
      "ShowProcesses, ExtendedSecSettings, DocProtection, ilDraw, LinkStyle, ContactMask, urlLink, "
      "urlPort80, docFmtDraft, docFmtPublished, Language, ValidTo, Flags, CheckWorkstation, "
      "CheckSessionAndUser, CPAID, CPACCGroup from SetGeneral",
      "select CopyLinkStyle, QMInfo500, MarkHistory from SetServer",
      "select id, iVal, cVal from SetServerList",
      "select ContactID, UseThreads from SetEnviroment",
      "select docStatus, FileMask from DocumentFileMask",
      "select Active from WatchFolders",
      "select id, blockedextensions from websettings",
      "select ContactID, suchen, femail from viewContacts",
      "select FolderID, Description from Folders",
      "select DraftContactID, DraftExecutedOn, docFunction, DocumentID, SortIndex, ID from DocumentFunctions",
      "select GroupID, ContactID from CCGroupToList",
      "select DocumentID, UserID, Comment from DocumentComments",
      "select MailID, DocumentID, TemplateID from Mails",
      "select TemplateID, Subject, Body from MailTemplates",
      "select DocumentID, MailPlain from DocumentMailAddys",
      "select TaskID, DocumentID, ContactID, TaskType, DoneIs, DoneOn from documenttasks",
      "select TestID, QuizboxID, ContactID, Startdate, Enddate, Finished, Questions, AnswersCorrect from DocumentTest",
      "select QuizboxID, DocumentID, VersNr, Quota, TestNotes, ValidTo from DocumentTestList",
      "select QuestionID, QuizboxID, Question, Answer1, Answer2, Answer3, Answer1Correct, Answer2Correct, "
      "Answer3Correct from DocumentTestQuestions",
      "select AnswerID, TestID, QuestionID, IsAnswered, Answer1Answer, Answer2Answer, Answer3Answer "
      "from DocumentTestAnswers",
  };
  // Each statement only needs to open. A missing table or column makes OpenQuery throw, and the
  // failing statement is printed.
  for (const char* sql : statements) EXPECT_NO_THROW(db.cn().OpenQuery(sql, true)) << sql;
}

TEST(ReferenceDatabaseTest, SettingsListAcceptsASecondRowWithTheSameId) {
  TestDatabase db;
  // The same id is inserted twice and both rows are kept, so id is not unique in this table.
  db.Exec("insert into SetServerList (id) values (14)");
  db.Exec("insert into SetServerList (id) values (14)");
  EXPECT_EQ(db.Scalar("select count(*) from SetServerList where id = 14"), "2");
}

TEST(ReferenceDatabaseTest, TestRunsAreNumberedByTheDatabase) {
  TestDatabase db;
  db.Exec("insert into DocumentTest (QuizboxID) values ('q')");
  db.Exec("insert into DocumentTest (QuizboxID) values ('q')");
  // Two inserts without a TestID receive 1 and 2. The rows are joined with "," and end with a
  // trailing comma.
  EXPECT_EQ(db.Rows("select TestID from DocumentTest order by TestID", "|", ","), "1,2,");
}

TEST(DemoDatabaseTest, HoldsSettingsContactsMessagesAndReadableContents) {
  TestDatabase db(TestDatabase::Content::kDemo);
  EXPECT_EQ(db.Scalar("select language from SetGeneral where id = 1"), "ger");
  EXPECT_EQ(db.Scalar("select docFmtPublished from SetGeneral where id=1"), "%n (%id)");
  EXPECT_EQ(db.Scalar("select lower(blockedextensions) from websettings where id=1"), ".exe;.js;.bat");
  EXPECT_EQ(db.Scalar("select femail from viewContacts where ContactID = '20150101000000001'"),
            "anna.berg@example.com");
  EXPECT_EQ(db.Scalar("select msg from EventMessages where EventType = 7"), "%x opened the document");
  // The ger text for EventType 21 only has to be non-empty.
  EXPECT_FALSE(db.Scalar("select ger from EventMessages where EventType = 21").empty());

  auto documents =
      db.cn().OpenQuery("select DocumentBinary, SizeOrg, SizeComp from DocumentPublished", true);
  // At least five published documents, each checked in the loop below.
  ASSERT_GE(documents->RecordCount(), 5);
  for (; !documents->Eof(); documents->Next()) {
    const std::string& stored = documents->Field("DocumentBinary").bytes();
    // SizeComp must equal the stored byte count. SizeOrg must be the exact uncompressed size:
    // uncompress into a buffer of SizeOrg bytes must return Z_OK and report the same size back. A
    // larger content would return Z_BUF_ERROR instead.
    EXPECT_EQ(static_cast<int>(stored.size()), documents->Field("SizeComp").AsInteger());
    std::string content(static_cast<size_t>(documents->Field("SizeOrg").AsInteger()), '\0');
    uLongf size = static_cast<uLongf>(content.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(content.data()), &size,
                         reinterpret_cast<const Bytef*>(stored.data()), static_cast<uLong>(stored.size())),
              Z_OK);
    EXPECT_EQ(size, content.size());
  }
}

}  // namespace
}  // namespace sorrel::refdb
