// The demo rows of the reference database: settings, contacts, event messages, documents
// with real compressed contents (a text, a word document, a PDF, two JPEG photos; a draft, a
// PDF rendition, a backup and stored thumbnails), mail recipients and templates, two
// documents in approval. One place for every area's demo rows: add a function for
// an area and call it from CreateDemoDatabase.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "codecs/md5.h"
#include "codecs/zt_zip.h"
#include "db/date_time.h"
#include "db/sqlite/sqlite_database.h"
#include "db/value.h"
#include "frame/ascii_case.h"
#include "frame/env.h"
#include "frame/error.h"
#include "refdb/demo_contents.h"
#include "refdb/demo_rows.h"
#include "refdb/reference_database.h"

namespace sorrel::refdb {
namespace {

using db::SqliteDatabase;
using db::Value;

// Identifiers of the demo rows that other areas refer to.
constexpr const char* kAnnaBerg = "20150101000000001";
// Every id is a 17-digit string of the clock-id form, so when a procedure makes ids in the same
// column, NewRowId's max() search counts these rows.
constexpr const char* kBenKoch = "20150101000000002";
constexpr const char* kCarlaDietz = "20150101000000003";
constexpr const char* kQualityFolder = "20150101000000100";
constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kPolicy = "20150201000000002";
constexpr const char* kManual = "20150201000000003";
constexpr const char* kSafetySheet = "20150201000000004";
constexpr const char* kSitePhoto = "20150201000000005";
constexpr const char* kPlantPhoto = "20150201000000008";
// Used as the EventID of the handbook's backup row.
constexpr const char* kHandbookBackupEvent = "20150115000000001";
// The handbook test's QuizboxID, shared by the test, its questions, runs and tasks.
constexpr const char* kHandbookTest = "20150301000000001";
constexpr const char* kDoraFuchs = "20150101000000004";
constexpr const char* kEmilGraf = "20150101000000005";
constexpr const char* kFriedaHahn = "20150101000000006";
constexpr const char* kGustavImhof = "20150101000000007";
constexpr const char* kHannaJung = "20150101000000008";
// Stored in SetGeneral.CPACCGroup and as the CCGroups row that holds Carla.
constexpr const char* kPreApprovalGroup = "20150101000000200";
constexpr const char* kHygienePlan = "20150201000000006";
constexpr const char* kCleaningPlan = "20150201000000007";

// Short builders keep the column lists below readable.
Value T(const char* text) { return Value::Text(text); }
Value I(int64_t value) { return Value::Integer(value); }

void Insert(DemoRows& database, const std::string& table, const Columns& columns) {
  database.Insert(table, columns);
}

// Each settings table gets its single row with id 1; AddApprovalWorkflow later updates the
// SetGeneral row, so this must run before it.
void AddSettings(DemoRows& database) {
  Insert(database, "SetGeneral",
         {{"id", I(1)}, {"Approver2Enabled", I(1)}, {"Prepublished", I(1)}, {"CPAEnabled", I(0)},
          {"CPAID", T(kCarlaDietz)}, {"PDF", I(0)}, {"LMRD", I(0)}, {"SeparationofDuty", I(0)},
          {"Jobs", I(0)}, {"ShowProcesses", I(0)}, {"ExtendedSecSettings", I(0)},
          {"DocProtection", I(0)}, {"ilDraw", I(0)}, {"LinkStyle", T("link")},
          {"ContactMask", T("%f %l")}, {"urlLink", T("http://localhost/sorrel/")},
          {"urlPort80", T("http://localhost:80/sorrel/")}, {"docFmtDraft", T("%n (%id) draft")},
          {"docFmtPublished", T("%n (%id)")}, {"Language", T("ger")}, {"ValidTo", I(365)},
          {"Flags", I(0)}, {"CheckWorkstation", I(1)}, {"CheckSessionAndUser", I(1)}});
  Insert(database, "SetServer",
         {{"id", I(1)}, {"CopyLinkStyle", T("copy")}, {"QMInfo500", I(1)}, {"MarkHistory", I(1)}});
  Insert(database, "websettings", {{"id", I(1)}, {"blockedextensions", T(".exe;.js;.bat")}});
  // DocumentFileMask is keyed by docStatus: one naming mask per status.
  Insert(database, "DocumentFileMask", {{"docStatus", I(5000)}, {"FileMask", T("%n (%id) expired")}});
  Insert(database, "DocumentFileMask", {{"docStatus", I(5001)}, {"FileMask", T("%n (%id) withdrawn")}});
  Insert(database, "DocumentFileMask", {{"docStatus", I(6000)}, {"FileMask", T("%n (%id) archive")}});
}

struct Contact {
  const char* id;
  const char* first;
  const char* last;
  const char* email;
};

// The demo's logins are the first names in lower case ("anna"): what the demo's front
// server logs people in with.
std::string DemoLogin(const char* first) { return LowerAscii(first); }

// Every contact is written active, with language "ger" and a login from DemoLogin; used for the
// first three contacts and for the workflow's five.
void AddContactRows(DemoRows& database, const std::vector<Contact>& contacts) {
  for (const Contact& c : contacts) {
    Insert(database, "Contacts",
           {{"ContactID", T(c.id)}, {"Firstname", T(c.first)}, {"Lastname", T(c.last)},
            {"Email", T(c.email)}, {"Login", Value::Text(DemoLogin(c.first))},
            {"Language", T("ger")}, {"Active", I(1)}});
  }
}

void AddContacts(DemoRows& database) {
  AddContactRows(database, {{kAnnaBerg, "Anna", "Berg", "anna.berg@example.com"},
                            {kBenKoch, "Ben", "Koch", "ben.koch@example.com"},
                            {kCarlaDietz, "Carla", "Dietz", "carla.dietz@example.com"}});
}

void AddEventMessages(DemoRows& database) {
  struct Message {
    int type;
    const char* ger;
    const char* msg;
  };
  // ger holds the German text and msg the English one; the %x and %y markers are stored unchanged.
  const Message messages[] = {
      {1, "%x hat das Dokument zur Freigabe eingereicht", "%x submitted the document for approval"},
      {4, "%x hat einen Kommentar geschrieben", "%x wrote a comment"},
      {5, "%x hat das Dokument freigegeben", "%x approved the document"},
      {6, "%x hat das Dokument genehmigt", "%x approved the document"},
      {7, "%x hat das Dokument geöffnet", "%x opened the document"},
      {8, "%x hat das Dokument eingecheckt", "%x checked the document in"},
      {9, "%x hat das Dokument ausgecheckt", "%x checked the document out"},
      {10, "%x hat das Dokument abgelehnt", "%x rejected the document"},
      {16, "%x hat das Dokument unverändert eingecheckt", "%x checked the document in unchanged"},
      {19, "%x hat eine Mail erstellt", "%x created a mail"},
      {21, "%x hat den Test abgeschlossen", "%x completed the test"},
      {24, "%x hat das Dokument als Genehmiger 3 genehmigt", "%x approved the document as approver 3"},
      {25, "%x hat eine Mail an %y erstellt", "%x created a mail to %y"},
      {40, "%x hat einen Entwurf hochgeladen", "%x uploaded a draft"},
      {45, "%x hat das Dokument als Genehmiger 2 genehmigt", "%x approved the document as approver 2"},
      {41, "%x hat den Entwurf geöffnet", "%x opened the draft"},
  };
  for (const Message& m : messages) {
    Insert(database, "EventMessages", {{"EventType", I(m.type)}, {"ger", T(m.ger)}, {"msg", T(m.msg)}});
  }
}

// A stored content: the compressed bytes with their sizes and the content's hash.
Columns StoredContent(const std::string& content) {
  // SizeOrg and Hash describe the uncompressed content, SizeComp and DocumentBinary the compressed
  // bytes, so the hash is over the content, not over the blob.
  const std::string compressed = CompressStream(content);
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, content.data(), content.size());
  return {{"DocumentBinary", Value::Blob(compressed)},
          {"SizeOrg", I(static_cast<int64_t>(content.size()))},
          {"SizeComp", I(static_cast<int64_t>(compressed.size()))},
          {"Hash", Value::Text(MD5DigestToStr(MD5Final(context)))}};
}

// first is taken by value so brace lists can be passed; second's columns are appended after it.
Columns Joined(Columns first, const Columns& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A photo large enough for thumbnails that are made from the content. Made once per process:
// the tests make many demo databases.
const std::string& PlantPhoto() {
  // A function-local static is built on the first call and, by the language rule, only once even
  // if first calls race.
  static const std::string photo = DemoPhotoJpeg(1600, 1200);
  return photo;
}

// Documents with real contents of each kind: the published content, and for some a draft,
// a PDF rendition or an earlier version kept as a backup under an event id.
void AddDocuments(DemoRows& database, const std::string& now) {
  Insert(database, "Folders", {{"FolderID", T(kQualityFolder)}, {"Description", T("Quality")}});
  struct Document {
    const char* id;
    const char* description;
    const char* extension;
    const char* code;
    int status;
    std::string content;
    // An empty draft, pdf or backup means no row is written for it.
    std::string draft;
    std::string pdf;
    std::string backup;
  };
  // Only the handbook has a draft (its published text plus a second section) and a backup; only
  // the manual has a PDF rendition.
  const Document documents[] = {
      {kHandbook, "Quality handbook", ".txt", "QM-001", 450,
       "Quality handbook\r\n\r\n1. Scope\r\nThis handbook describes the quality system.\r\n",
       "Quality handbook\r\n\r\n1. Scope\r\nThis handbook describes the quality system.\r\n"
       "2. Audits\r\nAudits take place twice a year.\r\n",
       "", "Quality handbook\r\n\r\nDraft of the scope.\r\n"},
      {kPolicy, "Travel policy", ".txt", "HR-007", 200,
       "Travel policy\r\n\r\nTrips are booked through the travel office.\r\n", "", "", ""},
      {kManual, "Quality manual: v2", ".docx", "QM-002", 450,
       DemoDocx("Quality manual\nVersion 2\nEvery process has an owner."), "",
       DemoPdf("Quality manual - Version 2"), ""},
      {kSafetySheet, "Safety data sheet", ".pdf", "SD-001", 450,
       DemoPdf("Safety data sheet: cleaning agent A"), "", "", ""},
      {kSitePhoto, "Site photo", ".jpg", "PH-001", 450, DemoJpeg(320, 240), "", "", ""},
      {kPlantPhoto, "Plant photo", ".jpg", "PH-002", 450, PlantPhoto(), "", "", ""},
  };
  for (const Document& d : documents) {
    // Every document here is version 1, created and published by Anna with Ben as approver, all at
    // the same now.
    Insert(database, "Documents",
           {{"DocumentID", T(d.id)}, {"FolderID", T(kQualityFolder)},
            {"Description", T(d.description)}, {"Extension", T(d.extension)},
            {"Documentcode", T(d.code)}, {"Status", I(d.status)}, {"Archive", I(0)},
            {"ULXVersNr", I(1)}, {"ULXCurrVersNr", I(1)}, {"ULXCreatorID", T(kAnnaBerg)},
            {"ULXCreated", Value::Text(now)}, {"ULXApproverID", T(kBenKoch)},
            {"ULXPublisherID", T(kAnnaBerg)}, {"CentralPreApprovement", I(0)},
            {"UpdatedOn", Value::Text(now)}});
    Insert(database, "DocumentPublished",
           Joined({{"DocumentID", T(d.id)}, {"Extension", T(d.extension)}, {"VersNr", I(1)},
                   {"PublishedOn", Value::Text(now)}, {"UpdatedOn", Value::Text(now)}},
                  StoredContent(d.content)));
    if (!d.draft.empty()) {
      Insert(database, "DocumentDrafts",
             Joined({{"DocumentID", T(d.id)}, {"Extension", T(d.extension)},
                     {"ContactID", T(kAnnaBerg)}, {"UpdatedOn", Value::Text(now)}},
                    StoredContent(d.draft)));
    }
    if (!d.pdf.empty()) {
      Insert(database, "DocumentPDF",
             Joined({{"DocumentID", T(d.id)}, {"Status", I(0)}, {"UpdatedOn", Value::Text(now)}},
                    StoredContent(d.pdf)));
    }
    if (!d.backup.empty()) {
      // The EventID is the fixed kHandbookBackupEvent whichever document it belongs to; only the
      // handbook sets a backup.
      Insert(database, "DocumentBackups",
             Joined({{"EventID", T(kHandbookBackupEvent)}, {"DocumentID", T(d.id)},
                     {"Extension", T(d.extension)}, {"VersNr", I(1)}, {"CreatedOn", Value::Text(now)}},
                    StoredContent(d.backup)));
    }
  }
}

// The small pictures the database keeps for the documents' pages: a page for the handbook,
// the photos shrunk to 150 pixels high.
void AddThumbnails(DemoRows& database, const std::string& now) {
  // All thumbnails are 150 high: the photos keep 4:3 (150 × 4/3 = 200, as in 320x240 and
  // 1600x1200), and 106 ≈ 150 × 210/297, an A4 page's proportions, as in the demo PDF's page.
  const std::pair<const char*, std::string> thumbnails[] = {
      {kHandbook, DemoJpeg(106, 150)},
      {kSitePhoto, DemoJpeg(200, 150)},
      {kPlantPhoto, DemoPhotoJpeg(200, 150)},
  };
  for (const auto& [id, picture] : thumbnails) {
    Insert(database, "DocumentThumbnails",
           Joined({{"DocumentID", T(id)}, {"UpdatedOn", Value::Text(now)}}, StoredContent(picture)));
  }
}

// Who gets mail about the documents, and the mail that an upload sends.
void AddMail(DemoRows& database) {
  Insert(database, "DocumentMailAddys",
         {{"DocumentID", T(kHandbook)}, {"ContactID", T(kAnnaBerg)}, {"MailPlain", T("anna.berg@example.com")}});
  Insert(database, "DocumentMailAddys",
         {{"DocumentID", T(kHandbook)}, {"ContactID", T(kBenKoch)}, {"MailPlain", T("ben.koch@example.com")}});
  // Template 12 keeps its %doc% and %body% markers as written.
  Insert(database, "MailTemplates",
         {{"TemplateID", I(12)}, {"Language", T("ger")}, {"Subject", T("Neuer Entwurf: %doc%")},
          {"Body", T("Ein neuer Entwurf wurde hochgeladen: %doc%\r\n\r\n%body%")}});
}

// The test of the quality handbook: ten questions of three answers each, pass mark 80 %.
void AddHandbookTest(DemoRows& database) {
  // VersNr is text here, as in the runs and tasks, while the Documents rows use integers.
  Insert(database, "DocumentTestList",
         {{"QuizboxID", T(kHandbookTest)}, {"DocumentID", T(kHandbook)}, {"VersNr", T("1")},
          {"Description", T("Quality handbook")}, {"Quota", I(80)},
          {"TestNotes", T("Ten questions on the quality handbook")},
          {"ValidTo", T("2030-12-31 00:00:00.000")}});
  struct Question {
    const char* text;
    const char* answers[3];
    // One flag per answer; several may be correct (question 2: answers 1 and 3) or none (question
    // 10).
    int correct[3];
  };
  const Question questions[] = {
      {"What does the handbook describe?",
       {"The quality system", "The canteen menu", "Travel"}, {1, 0, 0}},
      {"Who approves a document?", {"Approver 1", "Any reader", "The publisher"}, {1, 0, 1}},
      {"Where are documents kept?", {"In the database", "On paper only", "In mails"}, {1, 0, 0}},
      {"What is checked out?", {"A copy to edit", "The whole folder", "Nothing"}, {1, 0, 0}},
      {"Which status means approved?", {"200", "400", "5001"}, {0, 1, 0}},
      {"What does a withdrawn document show?",
       {"Its last version", "A new draft", "Nothing"}, {0, 0, 1}},
      {"Who may read the handbook?",
       {"Everyone in the company", "Only auditors", "Only the author"}, {1, 0, 0}},
      {"When is the test passed?", {"At 80 percent", "At 50 percent", "Always"}, {1, 0, 0}},
      {"What is recorded for each step?",
       {"A document event", "A phone call", "A mail"}, {1, 0, 1}},
      {"Which answers are wrong here?", {"None of them", "All of them", "This one"}, {0, 0, 0}},
  };
  int sort_index = 0;
  for (const Question& q : questions) {
    ++sort_index;  // the questions' ids as well: the runs' answers name them
    // AddTestRun's loop over 1..10 relies on these QuestionIDs.
    Insert(database, "DocumentTestQuestions",
           {{"QuestionID", I(sort_index)}, {"QuizboxID", T(kHandbookTest)}, {"SortIndex", I(sort_index)},
            {"Question", T(q.text)}, {"Answer1", T(q.answers[0])}, {"Answer2", T(q.answers[1])},
            {"Answer3", T(q.answers[2])}, {"Answer1Correct", I(q.correct[0])},
            {"Answer2Correct", I(q.correct[1])}, {"Answer3Correct", I(q.correct[2])}});
  }
}

// One run of the handbook test with the ticks of its first answered questions (1 ticked,
// 0 not); the other questions stay open. A finished run carries its stored result.
void AddTestRun(DemoRows& database, int64_t test_id, const char* contact_id, const std::string& now,
                const std::vector<std::vector<int>>& ticks, bool finished, int answers_correct) {
  // Enddate, Questions and AnswersCorrect are set only for finished runs; answers_correct is taken
  // as given, not counted from the ticks.
  Columns run = {{"TestID", I(test_id)}, {"QuizboxID", T(kHandbookTest)}, {"DocumentID", T(kHandbook)},
                 {"ContactID", T(contact_id)}, {"VersNr", T("1")},
                 {"Startdate", Value::Text(now)}, {"Finished", I(finished ? 1 : 0)}};
  if (finished) {
    run.push_back({"Enddate", Value::Text(now)});
    run.push_back({"Questions", I(10)});
    run.push_back({"AnswersCorrect", I(answers_correct)});
  }
  Insert(database, "DocumentTest", run);
  // Always writes ten answer rows: questions past the ticks are unanswered with all zeros; e.g.
  // three tick rows answer questions 1 to 3 and leave 4 to 10 open.
  for (int question = 1; question <= 10; ++question) {
    const bool answered = question <= static_cast<int>(ticks.size());
    // Each tick row must hold three entries; question is 1-based, the vector 0-based.
    const auto tick = [&](int answer) { return I(answered ? ticks[question - 1][answer] : 0); };
    Insert(database, "DocumentTestAnswers",
           {{"TestID", I(test_id)}, {"QuestionID", I(question)}, {"IsAnswered", I(answered)},
            {"Answer1Answer", tick(0)}, {"Answer2Answer", tick(1)}, {"Answer3Answer", tick(2)}});
  }
}

// Anna has answered three questions (two correctly); Ben has completed the test with nine
// correct answers. Both were given the test as a task; Ben's is done. Failed runs give the
// user a new test task (setting 4 of the server list).
void AddTestRuns(DemoRows& database, const std::string& now) {
  // Anna's third ticks {0,1,0} miss question 3's {1,0,0}, leaving two of three correct.
  AddTestRun(database, 1, kAnnaBerg, now, {{1, 0, 0}, {1, 0, 1}, {0, 1, 0}}, false, 0);
  // Ben matches every question except 10, where he ticks answer 1 though none is correct: 9 of 10,
  // above the 80 quota.
  AddTestRun(database, 2, kBenKoch, now,
             {{1, 0, 0}, {1, 0, 1}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0},
              {1, 0, 0}, {1, 0, 1}, {1, 0, 0}},
             true, 9);
  struct Task {
    const char* id;
    const char* contact;
    int done;
  };
  // Both are task type 5 for the handbook test; DoneIs matches whether the person's run is
  // finished.
  for (const Task& t : {Task{"20150301000000101", kAnnaBerg, 0},
                        Task{"20150301000000102", kBenKoch, 1}}) {
    Insert(database, "documenttasks",
           {{"TaskID", T(t.id)}, {"DocumentID", T(kHandbook)}, {"ContactID", T(t.contact)},
            {"TaskType", I(5)}, {"VersNr", T("1")}, {"CreatorID", T(kAnnaBerg)},
            {"QuizboxID", T(kHandbookTest)}, {"CreatedOn", Value::Text(now)},
            {"DoneIs", I(t.done)}});
  }
  Insert(database, "SetServerList", {{"id", I(4)}, {"iVal", I(1)}});
}

// Two documents in approval by approver 1 (status 200), each with the whole chain: Carla as
// central pre-approver (already done), Ben as approver 1, Frieda and Gustav as extended
// approvers, Dora as approver 2, Emil as approver 3 and Hanna as publisher. Carla's
// pre-approval group, the mail templates of the workflow, the extended approvers shown in
// the function list (setting 26), and the pre-approver row shown (CPAEnabled).
void AddApprovalWorkflow(DemoRows& database, const std::string& now) {
  // The five workflow contacts go through the same helper, so their logins are their lower-cased
  // first names too.
  AddContactRows(database, {{kDoraFuchs, "Dora", "Fuchs", "Dora.Fuchs@example.com"},
                            {kEmilGraf, "Emil", "Graf", "Emil.Graf@example.com"},
                            {kFriedaHahn, "Frieda", "Hahn", "Frieda.Hahn@example.com"},
                            {kGustavImhof, "Gustav", "Imhof", "Gustav.Imhof@example.com"},
                            {kHannaJung, "Hanna", "Jung", "Hanna.Jung@example.com"}});
  // Relies on the SetGeneral row with id 1 from AddSettings; without it the UPDATE changes
  // nothing.
  database.Exec("UPDATE SetGeneral SET CPAEnabled = 1, CPACCGroup = ? WHERE id = 1",
                {T(kPreApprovalGroup)});
  Insert(database, "CCGroups", {{"GroupID", T(kPreApprovalGroup)}, {"Description", T("Central pre-approval")}});
  Insert(database, "CCGroupToList", {{"GroupID", T(kPreApprovalGroup)}, {"ContactID", T(kCarlaDietz)}});
  Insert(database, "SetServerList", {{"id", I(26)}, {"iVal", I(1)}});
  // function_id runs across both documents, so the IDs are 1 to 4, while sort_index restarts at 1
  // for each document.
  int function_id = 0;
  for (const char* id : {kHygienePlan, kCleaningPlan}) {
    // Compares pointers, not text; this holds because id iterates over these very constants.
    const bool hygiene = id == kHygienePlan;
    // Unlike the documents above, the content columns go into the Documents row itself and no
    // DocumentPublished row is written.
    Insert(database, "Documents",
           Joined({{"DocumentID", T(id)}, {"FolderID", T(kQualityFolder)},
                   {"Description", T(hygiene ? "Hygiene plan" : "Cleaning plan")},
                   {"Extension", T(".txt")}, {"Documentcode", T(hygiene ? "QM-010" : "QM-011")},
                   {"Status", I(200)}, {"Archive", I(0)}, {"ULXVersNr", I(1)},
                   {"ULXCurrVersNr", I(1)}, {"ULXCreatorID", T(kAnnaBerg)},
                   {"ULXCreated", Value::Text(now)}, {"PreApproverID", T(kCarlaDietz)},
                   {"PreApproved", Value::Text(now)}, {"CentralPreApprovement", I(1)},
                   {"ULXApproverID", T(kBenKoch)}, {"ULXApprover2ID", T(kDoraFuchs)},
                   {"ulxPrePublisherID", T(kEmilGraf)}, {"ULXPublisherID", T(kHannaJung)},
                   {"UpdatedOn", Value::Text(now)}},
                  StoredContent(hygiene ? "Hygiene plan\r\n\r\nWash hands before work.\r\n"
                                        : "Cleaning plan\r\n\r\nFloors daily.\r\n")));
    int sort_index = 0;
    for (const char* approver : {kFriedaHahn, kGustavImhof}) {
      // One DocumentFunctions row per extended approver, Frieda first, then Gustav.
      Insert(database, "DocumentFunctions",
             {{"ID", I(++function_id)}, {"DocumentID", T(id)}, {"docFunction", I(20)},
              {"DraftContactID", T(approver)},
              {"SortIndex", I(++sort_index)}});
    }
  }
  struct Template {
    int id;
    const char* subject;
    const char* body;
  };
  // Each template is German and keeps its %doc% and %body% markers.
  const Template templates[] = {
      {1, "Bitte genehmigen: %doc%", "Das Dokument %doc% wartet auf Ihre Genehmigung.\r\n\r\n%body%"},
      {2, "Bitte veröffentlichen: %doc%", "Das Dokument %doc% ist genehmigt.\r\n\r\n%body%"},
      {6, "Abgelehnt: %doc%", "Das Dokument %doc% wurde abgelehnt.\r\n\r\n%body%"},
      {10, "Bitte als Genehmiger 3 prüfen: %doc%", "Das Dokument %doc% wartet auf Sie.\r\n\r\n%body%"},
      {20, "Erinnerung: %doc%", "Das Dokument %doc% wartet noch.\r\n\r\n%body%"},
  };
  for (const Template& t : templates) {
    Insert(database, "MailTemplates", {{"TemplateID", I(t.id)}, {"Language", T("ger")},
                                       {"Subject", T(t.subject)}, {"Body", T(t.body)}});
  }
}

}  // namespace

// Writes through the DemoRows interface, so any sink gets the same rows in this order: settings
// come before the workflow that updates them.
void WriteDemoRows(DemoRows& rows, Env& env) {
  AddSettings(rows);
  AddContacts(rows);
  AddEventMessages(rows);
  // Computed once, so every row made in this call shares one timestamp.
  const std::string now = db::FormatIsoDateTime(env.Now());
  AddDocuments(rows, now);
  AddThumbnails(rows, now);
  AddMail(rows);
  AddHandbookTest(rows);
  AddTestRuns(rows, now);
  AddApprovalWorkflow(rows, now);
}

namespace {

// The demo rows into an embedded database, with bound values.
class SqliteDemoRows final : public DemoRows {
 public:
  // Keeps a reference: the database must outlive this object.
  explicit SqliteDemoRows(SqliteDatabase& database) : database_(database) {}

  // Builds the statement from the column names with one ? per value; e.g. columns a and b give
  // "INSERT INTO t (a, b) VALUES (?, ?)" with the values bound in order.
  void Insert(const std::string& table, const Columns& columns) override {
    std::string names;
    std::string marks;
    std::vector<Value> values;
    for (const auto& [name, value] : columns) {
      names += (names.empty() ? "" : ", ") + name;
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(value);
    }
    database_.Exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
  }
  void Exec(const std::string& sql, const std::vector<Value>& binds) override {
    database_.Exec(sql, binds);
  }

 private:
  SqliteDatabase& database_;
};

}  // namespace

// Makes the schema first, then writes all demo rows in one transaction; only failures after
// CreateReferenceDatabase reach the removal.
void CreateDemoDatabase(const std::string& file, Env& env) {
  CreateReferenceDatabase(file);
  // database is declared inside the try, so it is destroyed during unwinding, before the handler
  // removes the file.
  try {
    auto database =
        SqliteDatabase::Open(file, SqliteDatabase::OpenMode::kExisting, env, std::string());
    // One transaction for all inserts: a failure before COMMIT leaves no rows committed.
    database->ExecScript("BEGIN");
    SqliteDemoRows rows(*database);
    WriteDemoRows(rows, env);
    database->ExecScript("COMMIT");
  } catch (...) {
    std::remove(file.c_str());  // the demo database is made whole or not at all
    throw;
  }
}

}  // namespace sorrel::refdb
