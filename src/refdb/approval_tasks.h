// Approval tasks of the reference database: documenttasks rows with TaskType 6 that ask a
// contact to act on a document's approval step (column NextAction). The event procedure
// opens one for the recipient of the next step and closes the acting contact's; a rejection
// closes them all. Thread safety: as the calling connection.
#pragma once

#include <cstdint>

#include "db/sqlite/procedure_registry.h"
#include "db/value.h"

namespace sorrel::refdb {

// True for the event types of an approval or a rejection (6, 10, 24, 45).
bool IsApprovalEvent(int32_t event_type);
// Opens a task, created by created_by, for the recipient of step next_action of the document (15 the central
// pre-approver of SetGeneral, 20 approver 1, 21/31/41 extended_approver, 30 approver 2, 40
// approver 3, 50 the publisher); nothing when the step has no recipient with a valid id.
void OpenApprovalTask(db::ProcedureContext& context, const db::Value& document_id,
                      int32_t next_action, const db::Value& extended_approver,
                      const db::Value& created_by);
// Marks the open approval tasks of the document done now: those of contact_id, or all of
// them when contact_id is NULL.
void CloseApprovalTasks(db::ProcedureContext& context, const db::Value& document_id,
                        const db::Value& contact_id);

}  // namespace sorrel::refdb
