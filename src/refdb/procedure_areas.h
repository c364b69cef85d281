// The registration functions of the reference procedures, one per area of the system. Each
// adds its procedures (name, declared parameters, handler) to the registry; procedures.cpp
// calls them all once. Add an area here and in procedures.cpp.
#pragma once

#include "db/sqlite/procedure_registry.h"

namespace sorrel::refdb {

// "uspEventLog;1" (event_procedures.cpp).
void RegisterEventProcedures(db::ProcedureRegistry& registry);
// "uspDocumentView;1", "uspDocumentDraftView;1", "uspPDFView;1", "uspHistory;1"
// (document_procedures.cpp).
void RegisterDocumentProcedures(db::ProcedureRegistry& registry);
// "uspDocumentCheckOut;1", "uspDocumentCheckIn_3;1", "uspDocumentImport;1"
// (check_in_out_procedures.cpp).
void RegisterCheckInOutProcedures(db::ProcedureRegistry& registry);
// "uspDocumentComment;1", "uspServerSendMailAddys;1", "uspServerCreateMail;1"
// (mail_procedures.cpp).
void RegisterMailProcedures(db::ProcedureRegistry& registry);
// "uspThumbnails;1" (thumbnail_procedures.cpp).
void RegisterThumbnailProcedures(db::ProcedureRegistry& registry);

// "uspDocumentTools;1", "webTools;1", "webDocuments;1", "ulxSendQMExtended;1"
// (approval_procedures.cpp).
void RegisterApprovalProcedures(db::ProcedureRegistry& registry);

// "uspDocumentQuestions;1", "uspTaskManage;1", "uspDocumentTest;1" (test_procedures.cpp).
void RegisterTestProcedures(db::ProcedureRegistry& registry);

}  // namespace sorrel::refdb
