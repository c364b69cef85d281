// The procedure that hands out a document's stored thumbnail.
//
// "uspThumbnails;1" (@DocID): one row with "DocumentID", "DocumentBinary" (the small JPEG
//   picture the database keeps for the document, stored as document contents are: one zlib
//   stream) and "SizeOrg" beside it; no row when the document has no thumbnail. The return
//   value is 0. How the database makes its thumbnails lies outside the components.
#include "db/value.h"
#include "refdb/procedure_areas.h"

namespace sorrel::refdb {
namespace {

db::ProcedureOutcome Thumbnails(db::ProcedureContext& context,
                                const std::vector<db::ParamInfo>& params, bool) {
  db::ProcedureOutcome outcome;
  outcome.result = context.Query(
      "SELECT DocumentID, DocumentBinary, SizeOrg FROM DocumentThumbnails WHERE DocumentID = ?",
      {db::Arg(params, "@DocID")});
  return outcome;
}

}  // namespace

void RegisterThumbnailProcedures(db::ProcedureRegistry& registry) {
  registry.AddReader("uspThumbnails;1", {db::TextParam("@DocID", 17)}, Thumbnails);
}

}  // namespace sorrel::refdb
