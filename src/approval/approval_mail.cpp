// Notification mail and the action log of the approval engine: the recipient of a step,
// the mail the database creates from a template, and the events, written through the shared
// document event log with this engine's connection, user and client IP.
#include <string>

#include "approval/doc_actions.h"
#include "common/div_utls.h"
#include "common/document_codes.h"
#include "common/sql_quote.h"
#include "db/stored_proc.h"
#include "db/value.h"

namespace sorrel {
namespace {

// The mail id "uspServerCreateMail;1" answers for a mail it could not make, and the message
// the engine collects for it.
constexpr const char* kFailedMailID = "-1";
// A mail id of "-1" is not logged; this code is added to slMsg instead, so the caller learns of
// the failure through dsMsg.
constexpr const char* kFailedMailMessage = "50024";
// Mails of this template are not logged.
constexpr int32_t kUnloggedTemplate = 20;

}  // namespace

// Read yields "" without a connection, so the address is then "" too; the contact id is quoted
// into the SQL.
std::string TDocActions::AddressOf(const std::string& contact_id) const {
  return Read("select femail from viewContacts where ContactID = " + Quoted(contact_id));
}

std::string TDocActions::AddressOfDocumentContact(const char* column,
                                                  const std::string& replacement) const {
  // The column is read even when a replacement is taken.
  const std::string contact_id = Read(std::string("select ") + column +
                                      " from documents where DocumentID = " + Quoted(FDocumentID));
  // A valid replacement wins: with FIDMappedApprover1 holding a valid id, step 20 mails that
  // contact rather than the document's ULXApproverID.
  return AddressOf(IsValidID(replacement) ? replacement : contact_id);
}

std::string TDocActions::GetMailToFromStatusNext(int32_t statusnext) {
  switch (statusnext) {
    case kStepCentralPreApprover:
      // The central pre-approver is the CPAID of the setGeneral row with id 1, looked up again as
      // a contact.
      return AddressOf(Read("select CPAID from setGeneral where id=1"));
    case kStepApprover1:
      return AddressOfDocumentContact("ULXApproverID", FIDMappedApprover1);
    case kStepNextExtendedApprover:
    case kStepExtendedApproverAtApprover2:
    case kStepExtendedApproverAtApprover3:
      // These three steps all mail whatever id FIDExtendedApprover holds, and Init does not reset
      // it between calls.
      return AddressOf(FIDExtendedApprover);
    case kStepApprover2:
      return AddressOfDocumentContact("ULXApprover2ID", FIDMappedApprover2);
    case kStepApprover3:
      return AddressOfDocumentContact("ULXPrePublisherID", FIDMappedApprover3);
    case kStepPublisher:
      return AddressOfDocumentContact("ULXPublisherID", FIDMappedPublisher);
    // Any other step, 0 included, has no recipient and answers "".
    default:
      return std::string();
  }
}

std::string TDocActions::ServerCreateMail(const std::string& aDocID, const std::string& MailBody,
                                          const std::string& MailTo, int32_t Template,
                                          int32_t DocAsAtt, int32_t DispoNotification,
                                          int32_t DocAsPDF, double SendDateTime) {
  using db::Value;
  std::string mail_id;
  db::StoredProc procedure(Connection(), "uspServerCreateMail;1");
  // Refresh fetches the procedure's parameter list before the nine values are set by position 1 to
  // 9, so their order must match the procedure's.
  procedure.Refresh();
  procedure.SetParam(1, Value::Text(aDocID));
  procedure.SetParam(2, Value::Integer(Template));
  procedure.SetParam(3, Value::Integer(DocAsAtt));
  procedure.SetParam(4, Value::Integer(DispoNotification));
  procedure.SetParam(5, Value::Text(MailBody));
  procedure.SetParam(6, Value::Text(MailTo));
  procedure.SetParam(7, Value::Text(FUserID));
  procedure.SetParam(8, Value::Integer(DocAsPDF));
  procedure.SetParam(9, Value::DateTime(SendDateTime));
  procedure.Open();
  db::ResultSet& answer = procedure.Result();
  // Only the first row's mailid is taken. With no row, mail_id stays "", which is not "-1", so it
  // is logged as a mail event with an empty id.
  if (!answer.Eof()) mail_id = answer.Field("mailid").AsText();
  // The procedure is closed before AddActionToLog runs its own statement on the same connection.
  procedure.Close();
  if (mail_id == kFailedMailID) {
    slMsg.push_back(kFailedMailMessage);
  } else if (Template != kUnloggedTemplate) {
    AddActionToLog(kEventMailCreated, aDocID, mail_id, "", "", "", 0, "");
  }
  return mail_id;
}

std::string TDocActions::AddActionToLog(int32_t aAction, const std::string& aDocID,
                                        const std::string& aID, const std::string& aVal2,
                                        const std::string& aExtText, const std::string& aHash,
                                        int32_t NextAction, const std::string& IDExtendedApprover) {
  // Tools() re-applies cn, user and IP on each call, so every event carries the values of the
  // latest Setcn and Init.
  return Tools().AddActionToLog(aAction, aDocID, aID, aVal2, aExtText, aHash, NextAction,
                                IDExtendedApprover);
}

std::string TDocActions::LogDocumentEvent(const std::string& aDocID, const std::string& aContactID,
                                          const std::string& aMsg, int32_t aEventType,
                                          const std::string& hash, const std::string& ExtText) {
  return Tools().LogDocumentEvent(aDocID, aContactID, aMsg, aEventType, hash, ExtText);
}

std::string TDocActions::LogDocumentEventWithTask(
    const std::string& aDocID, const std::string& aContactID, const std::string& aMsg,
    int32_t aEventType, const std::string& hash, const std::string& ExtText, int32_t NextAction,
    const std::string& IDExtendedApprover) {
  return Tools().LogDocumentEventWithTask(aDocID, aContactID, aMsg, aEventType, hash, ExtText,
                                          NextAction, IDExtendedApprover);
}

// Delegates like the log calls above, with the same refreshed connection and user.
std::string TDocActions::MaskedContactRead(const std::string& contactid) {
  return Tools().MaskedContactRead(contactid);
}

}  // namespace sorrel
