// Procedures of check-out, check-in and import.
//
// "uspDocumentCheckOut;1" (@DocID, @ContactID_Login, @FileName): when another workstation
//   holds the document (Documents.CheckedOutHost, compared trimmed and, as host names and the
//   server's default collation compare, without regard to case, with host_name()), returns
//   99 and one row whose "DocumentBinary" holds that workstation's name. Otherwise marks the
//   document checked out to host_name() (by the contact, into the file) and answers Status 0
//   with the draft's content when it has one, else the published content; Status 2 and no
//   content for a document without either or without a row.
// "uspDocumentCheckIn_3;1" (@DocID, @CheckInPublished, @action, @filename, @hash), in three
//   steps on one document; every answer has the columns "DocumentBinary", "DocumentID",
//   "SizeOrg", "SizeComp", "id" and "Filename":
//   - "check": returns 50 when @hash equals the hash of the current draft (of the published
//     content when there is no draft): the content is unchanged. Else 0. The row names the
//     file the document was checked out to.
//   - "start": makes sure the document has a draft row and answers that row, updatable,
//     with "DocumentBinary" NULL (the old content is not carried: the caller only writes the
//     new one). Posting it stores the new content and sizes together with what describes
//     them, in one transaction: the draft's former content goes into DocumentBackups under
//     a new event id, and the draft takes the @hash, file name and extension of the
//     checked-in file. A start that is never posted stores nothing and backs up nothing, and
//     a process killed at any point leaves content and hash in agreement.
//   - "end": clears the check-out. It writes no hash: the hash is stored with the content,
//     so a check-in that stored nothing never stamps its file's hash on the old content.
//   The content always becomes the draft: the published content changes only through
//   publishing. @CheckInPublished is accepted and not used.
// "uspDocumentImport;1" (@DocumentID, @FolderID, @ContactID_Login, @Importcode, @Extension,
//   @CreationDate, @ImportPublished): a new document row (status 100, a new draft, version 1)
//   named by @Importcode, without content; the check-in that follows stores it.
#include <cctype>
#include <string>

#include "common/document_codes.h"
#include "db/large_value.h"
#include "db/value.h"
#include "frame/ascii_case.h"
#include "refdb/clock_ids.h"
#include "refdb/procedure_areas.h"

namespace sorrel::refdb {
namespace {

using db::Arg;
using db::InParam;
using db::ParamInfo;
using db::ParamType;
using db::ProcedureContext;
using db::ProcedureOutcome;
using db::ResultSet;
using db::TextParam;
using db::Value;

using Params = std::vector<ParamInfo>;

constexpr int32_t kNewDocumentStatus = 100;

ProcedureOutcome Answer(int32_t return_value, std::unique_ptr<ResultSet> result) {
  ProcedureOutcome outcome;
  outcome.return_value = return_value;
  outcome.result = std::move(result);
  return outcome;
}

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The extension of a file name with its full stop ("" when it has none), or NULL.
Value ExtensionOf(const std::string& file_name) {
  const size_t name_start = file_name.find_last_of("/\\") + 1;
  const size_t dot = file_name.rfind('.');
  if (dot == std::string::npos || dot < name_start) return Value();
  return Value::Text(file_name.substr(dot));
}

ProcedureOutcome CheckOut(ProcedureContext& context, const Params& params, bool) {
  const Value& document_id = Arg(params, "@DocID");
  auto document =
      context.Query("SELECT CheckedOutHost FROM Documents WHERE DocumentID = ?", {document_id});
  const std::vector<std::string> columns = {"Status", "DocumentBinary"};
  if (document->Eof()) {
    return Answer(0, std::make_unique<ResultSet>(columns, std::vector<db::Row>{{Value::Integer(2), Value()}}));
  }
  const std::string holder = Trimmed(document->Field(0).AsText());
  const std::string here = Trimmed(context.host_name());
  if (!holder.empty() && !EqualsIgnoringCase(holder, here)) {
    return Answer(kCheckedOutElsewhere,
                  std::make_unique<ResultSet>(
                      columns, std::vector<db::Row>{{Value::Integer(kCheckedOutElsewhere),
                                                     Value::Text(holder)}}));
  }
  context.Exec(
      "UPDATE Documents SET CheckedOutHost = ?, CheckedOutBy = ?, CheckedOutOn = ?, "
      "CheckedOutFile = ? WHERE DocumentID = ?",
      {Value::Text(context.host_name()), Arg(params, "@ContactID_Login"), Value::Text(context.Now()),
       Arg(params, "@FileName"), document_id});
  for (const char* table : {"DocumentDrafts", "DocumentPublished"}) {
    auto content = context.QueryWithBlob(
        std::string("SELECT 0 AS Status, rowid AS DocumentBinary, SizeOrg FROM ") + table +
            " WHERE DocumentID = ? AND DocumentBinary IS NOT NULL",
        {document_id}, table, "DocumentBinary");
    if (!content->Eof()) return Answer(0, std::move(content));
  }
  return Answer(0, std::make_unique<ResultSet>(columns, std::vector<db::Row>{{Value::Integer(2), Value()}}));
}

// The hash of the content a check-in replaces: the draft's, else the published content's.
std::string CurrentHash(ProcedureContext& context, const Value& document_id) {
  for (const char* table : {"DocumentDrafts", "DocumentPublished"}) {
    auto row = context.Query(std::string("SELECT Hash FROM ") + table +
                                 " WHERE DocumentID = ? AND DocumentBinary IS NOT NULL",
                             {document_id});
    if (!row->Eof()) return row->Field(0).AsText();
  }
  return std::string();
}

bool SameHash(const std::string& a, const std::string& b) {
  if (a.empty() || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

ProcedureOutcome CheckInCheck(ProcedureContext& context, const Params& params) {
  const Value& document_id = Arg(params, "@DocID");
  const bool unchanged = SameHash(Arg(params, "@hash").AsText(), CurrentHash(context, document_id));
  return Answer(unchanged ? kContentUnchanged : 0,
                context.Query("SELECT NULL AS DocumentBinary, DocumentID, NULL AS SizeOrg, "
                              "NULL AS SizeComp, 0 AS id, IsNull(CheckedOutFile, ?) AS Filename "
                              "FROM Documents WHERE DocumentID = ?",
                              {Arg(params, "@filename"), document_id}));
}

// Backs up the draft's content; true when it is large (see below).
bool BackUpDraft(ProcedureContext& context, const Value& document_id) {
  auto draft = context.Query(
      "SELECT rowid AS Draft, length(DocumentBinary) AS Length FROM DocumentDrafts "
      "WHERE DocumentID = ? AND DocumentBinary IS NOT NULL",
      {document_id});
  if (draft->Eof()) return false;
  const std::string event_id = NewRowId(context, "DocumentBackups", "EventID");
  // SQLite copies the blob inside the statement; it never passes through the caller. A large
  // one it would hold whole on its way: that row gets a zero-filled blob of the same length
  // (length() reads no content), filled piece by piece from the draft.
  const int64_t length = draft->Field("Length").AsInt64();
  const bool large = length >= static_cast<int64_t>(db::LargeValueThreshold());
  context.Exec(
      std::string("INSERT INTO DocumentBackups (EventID, DocumentID, Extension, VersNr, CreatedOn, "
                  "DocumentBinary, SizeOrg, SizeComp, Hash) "
                  "SELECT ?, d.DocumentID, d.Extension, doc.ULXVersNr, ?, ") +
          (large ? "zeroblob(length(d.DocumentBinary))" : "d.DocumentBinary") +
          ", d.SizeOrg, d.SizeComp, d.Hash FROM DocumentDrafts d LEFT JOIN Documents doc ON "
          "doc.DocumentID = d.DocumentID WHERE d.DocumentID = ?",
      {Value::Text(event_id), Value::Text(context.Now()), document_id});
  if (large) {
    context.CopyBlob("DocumentDrafts", draft->Field("Draft").AsInt64(), "DocumentBackups",
                     context.LastInsertRowId(), "DocumentBinary");
  }
  return large;
}

// What a posted check-in row changes besides its content: the backup of the content it
// replaces and the description of the new one.
void StoreCheckedInFile(ProcedureContext& context, const Value& document_id, const Value& hash,
                        const Value& file_name) {
  // Any change of a row has SQLite read and write its whole record. A large old content,
  // backed up now and replaced by the posted row in this same transaction, goes first, so
  // that the changes below do not carry it through memory.
  if (BackUpDraft(context, document_id)) {
    context.Exec("UPDATE DocumentDrafts SET DocumentBinary = NULL WHERE DocumentID = ?", {document_id});
  }
  context.Exec(
      "UPDATE DocumentDrafts SET Hash = ?, FileName = ?, Extension = IsNull(?, Extension), "
      "UpdatedOn = ? WHERE DocumentID = ?",
      {hash, file_name, ExtensionOf(file_name.AsText()), Value::Text(context.Now()), document_id});
}

ProcedureOutcome CheckInStart(ProcedureContext& context, const Params& params) {
  const Value& document_id = Arg(params, "@DocID");
  auto document = context.Query("SELECT Extension FROM Documents WHERE DocumentID = ?", {document_id});
  if (!document->Eof()) {
    context.Exec(
        "INSERT OR IGNORE INTO DocumentDrafts (DocumentID, Extension, FileName, UpdatedOn) "
        "VALUES (?, IsNull(?, ?), ?, ?)",
        {document_id, ExtensionOf(Arg(params, "@filename").AsText()), document->Field(0),
         Arg(params, "@filename"), Value::Text(context.Now())});
  }
  auto before_post = [document_id, hash = Arg(params, "@hash"),
                      file_name = Arg(params, "@filename")](ProcedureContext& post) {
    StoreCheckedInFile(post, document_id, hash, file_name);
  };
  return Answer(0, context.QueryForUpdate(
                       "SELECT NULL AS DocumentBinary, DocumentID, SizeOrg, SizeComp, "
                       "rowid AS id, FileName AS Filename FROM DocumentDrafts WHERE DocumentID = ?",
                       {document_id}, "DocumentDrafts", {"DocumentID"}, before_post));
}

ProcedureOutcome CheckInEnd(ProcedureContext& context, const Params& params) {
  context.Exec(
      "UPDATE Documents SET CheckedOutHost = NULL, CheckedOutBy = NULL, CheckedOutOn = NULL, "
      "CheckedOutFile = NULL, UpdatedOn = ? WHERE DocumentID = ?",
      {Value::Text(context.Now()), Arg(params, "@DocID")});
  return Answer(0, nullptr);
}

ProcedureOutcome CheckIn(ProcedureContext& context, const Params& params, bool) {
  const std::string action = Arg(params, "@action").AsText();
  if (action == "check") return CheckInCheck(context, params);
  if (action == "start") return CheckInStart(context, params);
  if (action == "end") return CheckInEnd(context, params);
  return Answer(1, context.Query("SELECT NULL AS DocumentBinary, NULL AS DocumentID, "
                                 "NULL AS SizeOrg, NULL AS SizeComp, NULL AS id, "
                                 "NULL AS Filename WHERE 0"));
}

ProcedureOutcome Import(ProcedureContext& context, const Params& params, bool) {
  const Value now = Value::Text(context.Now());
  context.Exec(
      "INSERT INTO Documents (DocumentID, FolderID, Description, Importcode, Extension, Status, "
      "Archive, ULXVersNr, ULXCreatorID, ULXCreated, CreationDate, UpdatedOn) "
      "VALUES (?, ?, ?, ?, ?, ?, 0, 1, ?, ?, ?, ?)",
      {Arg(params, "@DocumentID"), Arg(params, "@FolderID"), Arg(params, "@Importcode"),
       Arg(params, "@Importcode"), Arg(params, "@Extension"), Value::Integer(kNewDocumentStatus),
       Arg(params, "@ContactID_Login"), now, Arg(params, "@CreationDate"), now});
  return Answer(0, nullptr);
}

}  // namespace

void RegisterCheckInOutProcedures(db::ProcedureRegistry& registry) {
  registry.Add("uspDocumentCheckOut;1",
               {TextParam("@DocID", 17), TextParam("@ContactID_Login", 17),
                TextParam("@FileName", 1000)},
               CheckOut);
  registry.Add("uspDocumentCheckIn_3;1",
               {TextParam("@DocID", 17), InParam("@CheckInPublished", ParamType::kTinyInt),
                TextParam("@action", 20), TextParam("@filename", 3000), TextParam("@hash", 50)},
               CheckIn);
  registry.Add("uspDocumentImport;1",
               {TextParam("@DocumentID", 17), TextParam("@FolderID", 17),
                TextParam("@ContactID_Login", 17), TextParam("@Importcode", 255),
                TextParam("@Extension", 10), InParam("@CreationDate", ParamType::kDateTime),
                InParam("@ImportPublished", ParamType::kTinyInt)},
               Import);
}

}  // namespace sorrel::refdb
