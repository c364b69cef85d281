// The codes of the document system that the program compares and writes: event types
// (column EventType of DocumentEvents, which are also the action numbers the event recorders
// take), workflow step codes (NextAction), document status codes (column status of
// documents), and the actions and answers of the database procedures the members call. The
// reference database's procedures (src/refdb) answer with the same names.
//
// The numbers belong to the stored data, the database's procedures and the pages: they never
// change. Where a statement text holds a code as part of its fixed text, the text stays as it
// is; a code the program binds, compares or appends gets its name from here. The shared event
// log's table of how each action is written (document_event_log.cpp) keeps its row numbers.
// Constants only; nothing to synchronise.
#pragma once

#include <cstdint>

namespace sorrel {

// ---- Event types -------------------------------------------------------------------------
// Recorded by the WebUtls object's own recorder (TWebUtls::AddActionToLog, LogDocEvent):
inline constexpr int32_t kEventDocumentViewed = 7;  // content, PDF or a large thumbnail handed out
inline constexpr int32_t kEventCheckedIn = 8;
inline constexpr int32_t kEventCheckedOut = 9;  // through "uspEventLog;1"
inline constexpr int32_t kEventCheckedInUnchanged = 16;  // the stored content had the file's hash
// A mail the database created. Its message text is that of type 25, but neither recorder
// stores it as 25: the WebUtls object stores it as kEventDraftUploaded, the shared event log
// as kEventMailLogged.
inline constexpr int32_t kEventMailCreated = 25;
inline constexpr int32_t kEventDraftUploaded = 40;
inline constexpr int32_t kEventDraftViewed = 41;

// Written by the approval engine and the test engine through the shared event log:
inline constexpr int32_t kEventApprovedByApprover1 = 6;  // or by an extended approver
inline constexpr int32_t kEventRejected = 10;
inline constexpr int32_t kEventMailLogged = 19;  // how the shared log stores a created mail
inline constexpr int32_t kEventTestResultStored = 21;
inline constexpr int32_t kEventApprovedByApprover3 = 24;
inline constexpr int32_t kEventApprovedByApprover2 = 45;

// ---- Workflow step codes (NextAction; also the step an approval completes) -------------
inline constexpr int32_t kStepSubmitted = 10;  // only ever an input
inline constexpr int32_t kStepCentralPreApprover = 15;
inline constexpr int32_t kStepApprover1 = 20;
inline constexpr int32_t kStepNextExtendedApprover = 21;  // at the level of approver 1
inline constexpr int32_t kStepApprover2 = 30;
inline constexpr int32_t kStepExtendedApproverAtApprover2 = 31;  // never computed here
inline constexpr int32_t kStepApprover3 = 40;                    // the pre-publisher
inline constexpr int32_t kStepExtendedApproverAtApprover3 = 41;  // never computed here
inline constexpr int32_t kStepPublisher = 50;

// ---- Document status codes -------------------------------------------------------------
// The workflow's:
inline constexpr int32_t kStatusInApproval = 200;  // by approver 1 and the extended approvers
inline constexpr int32_t kStatusInCentralPreApproval = 350;
inline constexpr int32_t kStatusApprovedByApprover1 = 400;  // and by every extended approver
inline constexpr int32_t kStatusApprovedByApprover2 = 425;
inline constexpr int32_t kStatusPrePublished = 450;  // approved by approver 3
// Those with file masks of their own:
inline constexpr int32_t kStatusExpired = 5000;
inline constexpr int32_t kStatusWithdrawn = 5001;
inline constexpr int32_t kStatusArchive = 6000;

// ---- Actions of the database's tool procedures ------------------------------------------
// "webTools;1" (@action): the checks answer above 0 when the user may act now.
inline constexpr int32_t kWebToolsMayApprove1 = 7;        // approver 1 of a document in approval
inline constexpr int32_t kWebToolsMayMultiApprove = 73;   // an open extended approver
inline constexpr int32_t kWebToolsMayApproveNext = 71;    // approver 2 or 3 at their step
inline constexpr int32_t kWebToolsMultiApprove = 53;      // marks the approver's row executed
// "uspDocumentTools;1" (@action):
inline constexpr int32_t kDocumentToolsReject = 101;

// ---- Return values of the check-out and check-in procedures ------------------------------
// "uspDocumentCheckOut;1": the document is held by another workstation.
inline constexpr int32_t kCheckedOutElsewhere = 99;
inline constexpr int32_t kContentUnchanged = 50;     // "uspDocumentCheckIn_3;1" check: same hash

// Column "Status" of the content procedures' answer (document, draft and PDF view, check-out).
inline constexpr int32_t kContentFollows = 0;  // the row carries the content to write
// Nothing to write: the copy on disk is current (document view), no rendition is ready (PDF).
// The draft view and check-out write only on kContentFollows; the document and PDF views write
// on any answer but this.
inline constexpr int32_t kNoContentToWrite = 1;

}  // namespace sorrel
