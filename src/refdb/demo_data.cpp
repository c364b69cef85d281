// The demo rows of the reference database: settings, contacts, event messages, documents
// with real compressed contents. One place for every area's demo rows: add a function for
// an area and call it from CreateDemoDatabase.
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "db/date_time.h"
#include "db/sqlite/sqlite_database.h"
#include "db/value.h"
#include "frame/env.h"
#include "frame/error.h"
#include "refdb/reference_database.h"

namespace sorrel::refdb {
namespace {

using db::SqliteDatabase;
using db::Value;
using Columns = std::vector<std::pair<std::string, Value>>;

// Identifiers of the demo rows that other areas refer to.
constexpr const char* kAnnaBerg = "20150101000000001";
constexpr const char* kBenKoch = "20150101000000002";
constexpr const char* kCarlaDietz = "20150101000000003";
constexpr const char* kQualityFolder = "20150101000000100";
constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kPolicy = "20150201000000002";

Value T(const char* text) { return Value::Text(text); }
Value I(int64_t value) { return Value::Integer(value); }

void Insert(SqliteDatabase& database, const std::string& table, const Columns& columns) {
  std::string names;
  std::string marks;
  std::vector<Value> values;
  for (const auto& [name, value] : columns) {
    names += (names.empty() ? "" : ", ") + name;
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(value);
  }
  database.Exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
}

// One zlib stream of the whole content, at the default level.
std::string Compress(const std::string& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw DatabaseError("Cannot compress the demo contents");
  }
  out.resize(size);
  return out;
}

void AddSettings(SqliteDatabase& database) {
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
  Insert(database, "DocumentFileMask", {{"docStatus", I(5000)}, {"FileMask", T("%n (%id) expired")}});
  Insert(database, "DocumentFileMask", {{"docStatus", I(5001)}, {"FileMask", T("%n (%id) withdrawn")}});
  Insert(database, "DocumentFileMask", {{"docStatus", I(6000)}, {"FileMask", T("%n (%id) archive")}});
}

void AddContacts(SqliteDatabase& database) {
  struct Contact {
    const char* id;
    const char* first;
    const char* last;
    const char* email;
  };
  const Contact contacts[] = {{kAnnaBerg, "Anna", "Berg", "anna.berg@example.com"},
                              {kBenKoch, "Ben", "Koch", "ben.koch@example.com"},
                              {kCarlaDietz, "Carla", "Dietz", "carla.dietz@example.com"}};
  for (const Contact& c : contacts) {
    Insert(database, "Contacts",
           {{"ContactID", T(c.id)}, {"Firstname", T(c.first)}, {"Lastname", T(c.last)},
            {"Email", T(c.email)}, {"Language", T("ger")}, {"Active", I(1)}});
  }
}

void AddEventMessages(SqliteDatabase& database) {
  struct Message {
    int type;
    const char* ger;
    const char* msg;
  };
  const Message messages[] = {
      {1, "%x hat das Dokument zur Freigabe eingereicht", "%x submitted the document for approval"},
      {4, "%x hat einen Kommentar geschrieben", "%x wrote a comment"},
      {5, "%x hat das Dokument freigegeben", "%x approved the document"},
      {6, "%x hat das Dokument abgelehnt", "%x rejected the document"},
      {7, "%x hat das Dokument geöffnet", "%x opened the document"},
      {8, "%x hat das Dokument eingecheckt", "%x checked the document in"},
      {9, "%x hat das Dokument ausgecheckt", "%x checked the document out"},
      {10, "%x hat das Dokument veröffentlicht", "%x published the document"},
      {16, "%x hat das Dokument unverändert eingecheckt", "%x checked the document in unchanged"},
      {19, "%x hat eine Mail erstellt", "%x created a mail"},
      {21, "%x hat den Test abgeschlossen: %y", "%x finished the test: %y"},
      {25, "%x hat eine Mail an %y erstellt", "%x created a mail to %y"},
      {40, "%x hat einen Entwurf hochgeladen", "%x uploaded a draft"},
      {41, "%x hat den Entwurf geöffnet", "%x opened the draft"},
  };
  for (const Message& m : messages) {
    Insert(database, "EventMessages", {{"EventType", I(m.type)}, {"ger", T(m.ger)}, {"msg", T(m.msg)}});
  }
}

void AddDocuments(SqliteDatabase& database, const std::string& now) {
  Insert(database, "Folders", {{"FolderID", T(kQualityFolder)}, {"Description", T("Quality")}});
  struct Document {
    const char* id;
    const char* description;
    const char* extension;
    const char* code;
    int status;
    std::string content;
  };
  const Document documents[] = {
      {kHandbook, "Quality handbook", ".txt", "QM-001", 450,
       "Quality handbook\r\n\r\n1. Scope\r\nThis handbook describes the quality system.\r\n"},
      {kPolicy, "Travel policy", ".txt", "HR-007", 200,
       "Travel policy\r\n\r\nTrips are booked through the travel office.\r\n"},
  };
  for (const Document& d : documents) {
    const std::string compressed = Compress(d.content);
    Insert(database, "Documents",
           {{"DocumentID", T(d.id)}, {"FolderID", T(kQualityFolder)},
            {"Description", T(d.description)}, {"Extension", T(d.extension)},
            {"Documentcode", T(d.code)}, {"Status", I(d.status)}, {"Archive", I(0)},
            {"ULXVersNr", I(1)}, {"ULXCurrVersNr", I(1)}, {"ULXCreatorID", T(kAnnaBerg)},
            {"ULXCreated", Value::Text(now)}, {"ULXApproverID", T(kBenKoch)},
            {"ULXPublisherID", T(kAnnaBerg)}, {"CentralPreApprovement", I(0)},
            {"DocumentBinary", Value::Blob(compressed)},
            {"SizeOrg", I(static_cast<int64_t>(d.content.size()))},
            {"SizeComp", I(static_cast<int64_t>(compressed.size()))}, {"UpdatedOn", Value::Text(now)}});
  }
}

}  // namespace

void CreateDemoDatabase(const std::string& file, Env& env) {
  CreateReferenceDatabase(file);
  auto database = SqliteDatabase::Open(file, SqliteDatabase::OpenMode::kExisting, env, std::string());
  database->ExecScript("BEGIN");
  AddSettings(*database);
  AddContacts(*database);
  AddEventMessages(*database);
  AddDocuments(*database, db::FormatIsoDateTime(env.Now()));
  database->ExecScript("COMMIT");
}

}  // namespace sorrel::refdb
