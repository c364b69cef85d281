// Procedures that hand out a document's stored contents. Each answers one row with "Status"
// and "DocumentBinary" (the stored zlib stream) and "SizeOrg" beside it, or no row when
// there is nothing to hand out; the return value is 0.
//
// "uspDocumentView;1" (@DocID, @FileAge, @hddHash): the published content. Status 1 and no
//   content when @hddHash equals the content's hash (the copy on disk is current), else
//   Status 0 with the content. No row without published content.
// "uspDocumentDraftView;1" (@DocID, @FileAge): Status 0 with the draft; no row without one.
//   A draft row whose content is NULL (a check-in whose store step failed) is no draft.
// "uspPDFView;1" (@DocID, @FileAge): the PDF rendition with its Status (0 ready, 1 being
//   made: no content then) and UpdatedOn; no row without one.
// "uspHistory;1" (@action, @DocID): for action "file", the backup stored under the event
//   whose id comes in @DocID; other actions answer an empty result.
// @FileAge is declared for the callers' sake and not used. All four only read.
// The stored content is read with QueryWithBlob: the SQL selects the row's rowid where the
// content goes, and the content is copied once, straight from the table into the answer.
#include "db/value.h"
#include "refdb/procedure_areas.h"

namespace sorrel::refdb {
namespace {

using db::Arg;
using db::InParam;
using db::ParamInfo;
using db::ParamType;
using db::ProcedureContext;
using db::ProcedureOutcome;
using db::TextParam;

using Params = std::vector<ParamInfo>;

ProcedureOutcome Answer(std::unique_ptr<db::ResultSet> result) {
  ProcedureOutcome outcome;
  outcome.result = std::move(result);
  return outcome;
}

ProcedureOutcome DocumentView(ProcedureContext& context, const Params& params, bool) {
  // CASE keeps SQLite from reading the blob when the copy on disk is current.
  return Answer(context.QueryWithBlob(
      "SELECT CASE WHEN upper(Hash) = upper(?1) THEN 1 ELSE 0 END AS Status, "
      "CASE WHEN upper(Hash) = upper(?1) THEN NULL ELSE rowid END AS DocumentBinary, "
      "SizeOrg FROM DocumentPublished WHERE DocumentID = ?2 AND DocumentBinary IS NOT NULL",
      {Arg(params, "@hddHash"), Arg(params, "@DocID")}, "DocumentPublished", "DocumentBinary"));
}

ProcedureOutcome DocumentDraftView(ProcedureContext& context, const Params& params, bool) {
  return Answer(context.QueryWithBlob(
      "SELECT 0 AS Status, rowid AS DocumentBinary, SizeOrg FROM DocumentDrafts "
      "WHERE DocumentID = ? AND DocumentBinary IS NOT NULL",
      {Arg(params, "@DocID")}, "DocumentDrafts", "DocumentBinary"));
}

ProcedureOutcome PdfView(ProcedureContext& context, const Params& params, bool) {
  return Answer(context.QueryWithBlob(
      "SELECT IsNull(Status, 0) AS Status, "
      "CASE WHEN Status = 1 OR DocumentBinary IS NULL THEN NULL ELSE rowid END AS DocumentBinary, "
      "UpdatedOn, SizeOrg FROM DocumentPDF WHERE DocumentID = ?",
      {Arg(params, "@DocID")}, "DocumentPDF", "DocumentBinary"));
}

ProcedureOutcome History(ProcedureContext& context, const Params& params, bool) {
  if (Arg(params, "@action").AsText() != "file") {
    return Answer(context.Query("SELECT NULL AS DocumentBinary WHERE 0"));
  }
  return Answer(context.QueryWithBlob(
      "SELECT CASE WHEN DocumentBinary IS NULL THEN NULL ELSE rowid END AS DocumentBinary, "
      "SizeOrg, DocumentID, Extension FROM DocumentBackups WHERE EventID = ?",
      {Arg(params, "@DocID")}, "DocumentBackups", "DocumentBinary"));
}

}  // namespace

void RegisterDocumentProcedures(db::ProcedureRegistry& registry) {
  const ParamInfo file_age = InParam("@FileAge", ParamType::kDateTime);
  registry.AddReader("uspDocumentView;1",
               {TextParam("@DocID", 17), file_age, TextParam("@hddHash", 50)}, DocumentView);
  registry.AddReader("uspDocumentDraftView;1", {TextParam("@DocID", 17), file_age}, DocumentDraftView);
  registry.AddReader("uspPDFView;1", {TextParam("@DocID", 17), file_age}, PdfView);
  registry.AddReader("uspHistory;1", {TextParam("@action", 20), TextParam("@DocID", 17)}, History);
}

}  // namespace sorrel::refdb
