// The approve, multi-approve and reject paths. Each changes the database in this order: the
// event (and for a multi-approval the procedure that marks the approver's row executed),
// then the mail, then the document's status.
//
// The status update is not guarded by the status the document had: when the step rule did
// not apply (for example approver 1 approving a document that is not at 200), NextAction
// keeps its value from an earlier call on this object and the update still runs.
#include <exception>
#include <string>
#include <vector>

#include "approval/doc_actions.h"
#include "common/document_codes.h"
#include "common/sql_quote.h"
#include "db/connection.h"
#include "db/stored_proc.h"
#include "db/value.h"
#include "frame/automation_date.h"
#include "frame/env.h"

namespace sorrel {
namespace {

// Mail templates.
constexpr int32_t kTemplateNextApprover = 1;  // the next extended approver or approver 2
constexpr int32_t kTemplatePublisher = 2;
constexpr int32_t kTemplateRejected = 6;
constexpr int32_t kTemplateApprover3 = 10;


// The template of the notification for a step; 0 for a step that gets none.
int32_t TemplateOfStep(int32_t step) {
  switch (step) {
    case kStepNextExtendedApprover:
    case kStepApprover2:
      return kTemplateNextApprover;
    case kStepApprover3:
      return kTemplateApprover3;
    case kStepPublisher:
      return kTemplatePublisher;
    default:
      return 0;
  }
}

// Still in approval while further extended approvers are to come, else approved by approver 1.
std::string StatusAfterApprover1Level(int32_t next_action) {
  return std::to_string(next_action == kStepNextExtendedApprover ? kStatusInApproval
                                                                 : kStatusApprovedByApprover1);
}

}  // namespace

void TDocActions::Mail(const MailRequest& mail, const std::string& recipient,
                       int32_t mail_template) {
  ServerCreateMail(FDocumentID, mail.MailText, recipient, mail_template, mail.MailWithAttachment,
                   mail.MailWithNotify, 0, EncodeAutomationDate(env_.Now()));
}

void TDocActions::MailNextStep(const MailRequest& mail, const std::string& recipient) {
  const int32_t mail_template = TemplateOfStep(FNextAction);
  if (mail.WithMail == 1 && mail_template != 0) Mail(mail, recipient, mail_template);
}

void TDocActions::UpdateDocument(const std::string& assignments) {
  // A status that was not written must not be answered as done: the error reaches the
  // member, which answers with its message instead of 1.
  Connection().ExecuteStatement("update documents set " + assignments +
                                " where DocumentID = " + Quoted(FDocumentID));
}

int32_t TDocActions::RunApprove(const MailRequest& mail) {
  SetNextAction(kStepApprover1, FStatus);
  AddActionToLog(kEventApprovedByApprover1, FDocumentID, "", "", "", "web", FNextAction,
                 FIDExtendedApprover);
  const std::string recipient = GetMailToFromStatusNext(FNextAction);
  MailNextStep(mail, recipient);
  UpdateDocument("ULXApproved = GetDate(),status = " + StatusAfterApprover1Level(FNextAction));
  return 1;
}

int32_t TDocActions::RunMultiApprove(const MailRequest& mail) {
  SetNextAction(kStepNextExtendedApprover, FStatus);
  AddActionToLog(kEventApprovedByApprover1, FDocumentID, "", "", "", "web", FNextAction,
                 FIDExtendedApprover);
  const std::string recipient = GetMailToFromStatusNext(FNextAction);
  ApproveMulti();
  MailNextStep(mail, recipient);
  UpdateDocument("status = " + StatusAfterApprover1Level(FNextAction));
  return 1;
}

int32_t TDocActions::RunApprove2(const MailRequest& mail) {
  SetNextAction(kStepApprover2, FStatus);
  AddActionToLog(kEventApprovedByApprover2, FDocumentID, "", "", "", "webinterface", 0, "");
  const std::string recipient = GetMailToFromStatusNext(FNextAction);
  MailNextStep(mail, recipient);  // approver 3 or the publisher: template 10 or 2
  UpdateDocument("ULXApproved2 = GetDate(),status = " + std::to_string(kStatusApprovedByApprover2));
  return 1;
}

int32_t TDocActions::RunApprove3(const MailRequest& mail) {
  SetNextAction(kStepApprover3, FStatus);  // always the publisher's step
  AddActionToLog(kEventApprovedByApprover3, FDocumentID, "", "", "", "webinterface", 0, "");
  const std::string recipient = GetMailToFromStatusNext(FNextAction);
  if (mail.WithMail == 1) Mail(mail, recipient, kTemplatePublisher);
  UpdateDocument("ULXPrePublished = GetDate(),status = " + std::to_string(kStatusPrePublished));
  return 1;
}

int32_t TDocActions::RunReject(const MailRequest& mail) {
  DocReject();
  // No recipient: the mail procedure chooses whom a rejection goes to.
  if (mail.WithMail == 1) Mail(mail, "", kTemplateRejected);
  return 1;
}

void TDocActions::CallQuietly(const char* procedure_name, const std::vector<db::Value>& values) {
  db::StoredProc procedure(Connection(), procedure_name);
  procedure.Refresh();  // its errors reach the caller
  try {
    for (size_t i = 0; i < values.size(); ++i) {
      procedure.SetParam(static_cast<int>(i) + 1, values[i]);
    }
    procedure.Execute();
  } catch (const std::exception&) {
    // The paths rely on nothing but the call having been made.
  }
}

bool TDocActions::DocReject() {
  CallQuietly("uspDocumentTools;1",
              {db::Value::Integer(kDocumentToolsReject), db::Value::Text(FDocumentID)});
  AddActionToLog(kEventRejected, FDocumentID, "", "", "", "webinterface", 0, "");
  return true;
}

void TDocActions::ApproveMulti() {
  CallQuietly("webTools;1", {db::Value::Integer(kWebToolsMultiApprove),
                             db::Value::Text(FDocumentID), db::Value::Text(FUserID)});
}

}  // namespace sorrel
