/*
 * Opens and closes approval tasks, documenttasks rows of type 6. RecipientOf resolves who acts on
 * a step: extended-approver steps take the value passed in, the central pre-approver step reads
 * SetGeneral row 1, and the other known steps read one column of the document's row.
 * OpenApprovalTask inserts a task only for a recipient id of exactly 17 characters, and
 * CloseApprovalTasks marks open tasks done for one contact or for all.
 */
#include "refdb/approval_tasks.h"

#include <string>

#include "common/document_codes.h"
#include "refdb/clock_ids.h"

namespace sorrel::refdb {
namespace {

using db::Value;

constexpr int32_t kApprovalTaskType = 6;

// The column of Documents that names the recipient of a step, or nullptr.
const char* RecipientColumn(int32_t step) {
  switch (step) {
    case kStepApprover1:
      return "ULXApproverID";
    case kStepApprover2:
      return "ULXApprover2ID";
    case kStepApprover3:
      return "ulxPrePublisherID";
    case kStepPublisher:
      return "ULXPublisherID";
    default:
      return nullptr;
  }
}

std::string RecipientOf(db::ProcedureContext& context, const Value& document_id, int32_t step,
                        const Value& extended_approver) {
  if (step == kStepNextExtendedApprover || step == kStepExtendedApproverAtApprover2 ||
      step == kStepExtendedApproverAtApprover3) {
    return extended_approver.AsText();
  }
  std::unique_ptr<db::ResultSet> row;
  if (step == kStepCentralPreApprover) {
    row = context.Query("SELECT CPAID FROM SetGeneral WHERE id = 1");
  } else if (const char* column = RecipientColumn(step)) {
    row = context.Query(std::string("SELECT ") + column + " FROM Documents WHERE DocumentID = ?",
                        {document_id});
  }
  // Empty when the step has no column (no query ran) or the document or SetGeneral row is missing.
  return row && !row->Eof() ? row->Field(0).AsText() : std::string();
}

}  // namespace

bool IsApprovalEvent(int32_t event_type) {
  return event_type == 6 || event_type == 10 || event_type == 24 || event_type == 45;
}

void OpenApprovalTask(db::ProcedureContext& context, const Value& document_id,
                      int32_t next_action, const Value& extended_approver,
                      const Value& created_by) {
  const std::string recipient = RecipientOf(context, document_id, next_action, extended_approver);
  // An empty result (unknown step, missing row, NULL column) or any id not 17 characters long
  // opens no task.
  if (recipient.size() != 17) return;
  // The version is copied from the document when the task opens; DoneIs 0 keeps it open until
  // CloseApprovalTasks.
  context.Exec(
      "INSERT INTO documenttasks (TaskID, DocumentID, ContactID, TaskType, NextAction, VersNr, "
      "CreatorID, CreatedOn, DoneIs) VALUES (?, ?, ?, ?, ?, "
      "(SELECT ULXVersNr FROM Documents WHERE DocumentID = ?), ?, ?, 0)",
      {Value::Text(NewRowId(context, "documenttasks", "TaskID")), document_id,
       Value::Text(recipient), Value::Integer(kApprovalTaskType), Value::Integer(next_action),
       document_id, created_by, Value::Text(context.Now())});
}

void CloseApprovalTasks(db::ProcedureContext& context, const Value& document_id,
                        const Value& contact_id) {
  // contact_id is bound twice: when it is NULL, the first test matches every row, so all open
  // approval tasks of the document close.
  context.Exec(
      "UPDATE documenttasks SET DoneIs = 1, DoneOn = ? WHERE DocumentID = ? AND TaskType = ? "
      "AND DoneIs = 0 AND (? IS NULL OR ContactID = ?)",
      {Value::Text(context.Now()), document_id, Value::Integer(kApprovalTaskType), contact_id,
       contact_id});
}

}  // namespace sorrel::refdb
