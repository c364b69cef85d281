// Procedures of the document event log.
//
// "uspEventLog;1" records one event that may carry a workflow step:
//   1 @EventID, 2 @ContactID, 3 @DocumentID, 4 @EventType, 5 @y (the description),
//   6 @hash, 7 @EventNotes, 8 @Source ("Web"), 9 @NextAction, 10 @IDExtendedApprover.
// It inserts the DocumentEvents row with the document's extension and version (ULXVersNr,
// "1" when the document has none), the calling connection's host_name() as Host and the
// clock as CreatedOn, and returns 0. A duplicate EventID fails like the insert it is.
// It also keeps the approval tasks (approval_tasks.h): the acting contact's open tasks on the
// document are closed by an approval or rejection event (types 6, 10, 24, 45), and a
// @NextAction above 0 opens one for that step's recipient.
#include "db/value.h"
#include "refdb/approval_tasks.h"
#include "refdb/procedure_areas.h"

namespace sorrel::refdb {
namespace {

using db::Arg;
using db::IntParam;
using db::ProcedureContext;
using db::ProcedureOutcome;
using db::TextParam;
using db::Value;

void KeepApprovalTasks(ProcedureContext& context, const std::vector<db::ParamInfo>& params) {
  const Value& document_id = Arg(params, "@DocumentID");
  if (IsApprovalEvent(Arg(params, "@EventType").AsInteger())) {
    CloseApprovalTasks(context, document_id, Arg(params, "@ContactID"));
  }
  const int32_t next_action = Arg(params, "@NextAction").AsInteger();
  if (next_action > 0) {
    OpenApprovalTask(context, document_id, next_action, Arg(params, "@IDExtendedApprover"),
                     Arg(params, "@ContactID"));
  }
}

ProcedureOutcome EventLog(ProcedureContext& context, const std::vector<db::ParamInfo>& params,
                          bool) {
  const Value& document_id = Arg(params, "@DocumentID");
  Value extension;
  Value version = Value::Text("1");
  auto document =
      context.Query("SELECT Extension, ULXVersNr FROM Documents WHERE DocumentID = ?", {document_id});
  if (!document->Eof()) {
    extension = document->Field("Extension");
    if (!document->Field("ULXVersNr").IsNull()) {
      version = Value::Text(document->Field("ULXVersNr").AsText());
    }
  }
  context.Exec(
      "INSERT INTO DocumentEvents (EventID, DocumentID, ContactID, EventDescription, EventType, "
      "Version, Hash, Extension, EventNotes, Source, NextAction, IDExtendedApprover, Host, "
      "CreatedOn) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {Arg(params, "@EventID"), document_id, Arg(params, "@ContactID"), Arg(params, "@y"),
       Arg(params, "@EventType"), version, Arg(params, "@hash"), extension,
       Arg(params, "@EventNotes"), Arg(params, "@Source"), Arg(params, "@NextAction"),
       Arg(params, "@IDExtendedApprover"), Value::Text(context.host_name()),
       Value::Text(context.Now())});
  KeepApprovalTasks(context, params);
  return ProcedureOutcome{};
}

}  // namespace

void RegisterEventProcedures(db::ProcedureRegistry& registry) {
  registry.Add("uspEventLog;1",
               {TextParam("@EventID", 17), TextParam("@ContactID", 17),
                TextParam("@DocumentID", 17), IntParam("@EventType"), TextParam("@y", 250),
                TextParam("@hash", 50), TextParam("@EventNotes", 5000), TextParam("@Source", 10),
                IntParam("@NextAction"), TextParam("@IDExtendedApprover", 17)},
               EventLog);
}

}  // namespace sorrel::refdb
