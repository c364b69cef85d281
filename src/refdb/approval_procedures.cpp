// Procedures of the approval workflow.
//
// Extended approvers are DocumentFunctions rows with docFunction 20; a row is open while its
// DraftExecutedOn is NULL. Approval tasks are documenttasks rows with TaskType 6
// (approval_tasks.cpp).
//
// "uspDocumentTools;1" (@action, @DocumentID): action 101 rejects: the document's open
//   approval tasks are closed; its status, dates and extended approvers' rows stay as they
//   are (the author revises the document, and the pages decide how it goes on). Returns 0,
//   or 1 for an unknown document or another action.
// "webTools;1" (@action, @id, @contactid, @ip, @docAction): @id is the document.
//   53 marks the open extended-approver row of @contactid executed now; returns the number
//      of rows marked (0 or 1).
//   7  returns 1 when @contactid is approver 1, the status is 200 and approver 1 has not
//      approved yet; else 0.
//   73 returns 1 when @contactid has an open extended-approver row, the status is 200 and
//      approver 1 has approved; else 0.
//   71 returns 1 when @contactid holds the next approval after approver 1's level: approver 2
//      at status 400, approver 3 at status 425 (or at 400 when there is no approver 2);
//      else 0.
//   Any other action returns 0. @ip and @docAction are not used.
// "webDocuments;1" (@action, @DocumentID): "docdetails" answers the document's row with its
//   function columns: ULXCreatorID, ULXCreated, PreApproverID, PreApproved,
//   CentralPreApprovement, ULXApproverID, ULXApproved, ULXApprover2ID, ULXApproved2,
//   ULXPrePublisherID, ULXPrepublished, ULXPublisherID, ULXPublished, Status, Description;
//   returns 0. Another action answers no set and returns 1.
// "ulxSendQMExtended;1" (@action, @DocumentID): action 1 answers the document's extended
//   approvers by SortIndex, then ID: ContactID, DraftContact (the contact's name, "suchen"
//   of viewContacts), ExcutedOn (DraftExecutedOn), SortIndex; returns 0. Another action
//   answers no set and returns 1.
#include <string>

#include "common/document_codes.h"
#include "db/value.h"
#include "refdb/approval_tasks.h"
#include "refdb/procedure_areas.h"

namespace sorrel::refdb {
namespace {

using db::Arg;
using db::IntParam;
using db::ParamInfo;
using db::ProcedureContext;
using db::ProcedureOutcome;
using db::TextParam;
using db::Value;
using Params = std::vector<ParamInfo>;


ProcedureOutcome Outcome(int32_t return_value) {
  ProcedureOutcome outcome;
  outcome.return_value = return_value;
  return outcome;
}

// 1 when the query answers a row.
int32_t AnyRow(ProcedureContext& context, const std::string& sql, const std::vector<Value>& binds) {
  return context.Query(sql, binds)->Eof() ? 0 : 1;
}

ProcedureOutcome DocumentTools(ProcedureContext& context, const Params& params, bool) {
  const Value& document_id = Arg(params, "@DocumentID");
  if (Arg(params, "@action").AsInteger() != kDocumentToolsReject) return Outcome(1);
  if (AnyRow(context, "SELECT 1 FROM Documents WHERE DocumentID = ?", {document_id}) == 0) {
    return Outcome(1);
  }
  CloseApprovalTasks(context, document_id, Value());
  return Outcome(0);
}

ProcedureOutcome WebTools(ProcedureContext& context, const Params& params, bool) {
  const Value& document_id = Arg(params, "@id");
  const Value& contact_id = Arg(params, "@contactid");
  const std::vector<Value> binds = {document_id, contact_id};
  switch (Arg(params, "@action").AsInteger()) {
    case kWebToolsMultiApprove:
      context.Exec(
          "UPDATE DocumentFunctions SET DraftExecutedOn = ? WHERE ID = (SELECT ID FROM "
          "DocumentFunctions WHERE DocumentID = ? AND DraftContactID = ? AND docFunction = 20 "
          "AND DraftExecutedOn IS NULL ORDER BY SortIndex, ID LIMIT 1)",
          {Value::Text(context.Now()), document_id, contact_id});
      return Outcome(context.Changes());
    case kWebToolsMayApprove1:
      return Outcome(AnyRow(context,
                            "SELECT 1 FROM Documents WHERE DocumentID = ? AND ULXApproverID = ? "
                            "AND Status = 200 AND ULXApproved IS NULL",
                            binds));
    case kWebToolsMayMultiApprove:
      return Outcome(AnyRow(
          context,
          "SELECT 1 FROM Documents d JOIN DocumentFunctions f ON f.DocumentID = d.DocumentID "
          "WHERE d.DocumentID = ? AND f.DraftContactID = ? AND f.docFunction = 20 AND "
          "f.DraftExecutedOn IS NULL AND d.Status = 200 AND d.ULXApproved IS NOT NULL",
          binds));
    case kWebToolsMayApproveNext:
      return Outcome(AnyRow(
          context,
          "SELECT 1 FROM Documents WHERE DocumentID = ?1 AND ("
          "(Status = 400 AND ULXApprover2ID = ?2) OR "
          "(ulxPrePublisherID = ?2 AND (Status = 425 OR (Status = 400 AND "
          "IfNull(ULXApprover2ID, '') = ''))))",
          binds));
    default:
      return Outcome(0);
  }
}

ProcedureOutcome WebDocuments(ProcedureContext& context, const Params& params, bool) {
  if (Arg(params, "@action").AsText() != "docdetails") return Outcome(1);
  ProcedureOutcome outcome;
  outcome.result = context.Query(
      "SELECT ULXCreatorID, ULXCreated, PreApproverID, PreApproved, CentralPreApprovement, "
      "ULXApproverID, ULXApproved, ULXApprover2ID, ULXApproved2, ULXPrePublisherID, "
      "ULXPrePublished AS ULXPrepublished, ULXPublisherID, ULXPublished, Status, Description "
      "FROM Documents WHERE DocumentID = ?",
      {Arg(params, "@DocumentID")});
  return outcome;
}

ProcedureOutcome SendQMExtended(ProcedureContext& context, const Params& params, bool) {
  if (Arg(params, "@action").AsInteger() != 1) return Outcome(1);
  ProcedureOutcome outcome;
  outcome.result = context.Query(
      "SELECT f.DraftContactID AS ContactID, c.suchen AS DraftContact, "
      "f.DraftExecutedOn AS ExcutedOn, f.SortIndex FROM DocumentFunctions f "
      "LEFT JOIN viewContacts c ON c.ContactID = f.DraftContactID "
      "WHERE f.DocumentID = ? AND f.docFunction = 20 ORDER BY f.SortIndex, f.ID",
      {Arg(params, "@DocumentID")});
  return outcome;
}

}  // namespace

void RegisterApprovalProcedures(db::ProcedureRegistry& registry) {
  registry.Add("uspDocumentTools;1", {IntParam("@action"), TextParam("@DocumentID", 17)},
               DocumentTools);
  registry.Add("webTools;1",
               {IntParam("@action"), TextParam("@id", 50), TextParam("@contactid", 17),
                TextParam("@ip", 50), IntParam("@docAction")},
               WebTools);
  registry.Add("webDocuments;1", {TextParam("@action", 50), TextParam("@DocumentID", 17)},
               WebDocuments);
  registry.Add("ulxSendQMExtended;1", {IntParam("@action"), TextParam("@DocumentID", 17)},
               SendQMExtended);
}

}  // namespace sorrel::refdb
