// TDocActions: the approval workflow engine of the WebUtls object.
//
// It loads the approval state of one document (status, description, code, the contacts of
// each approval step), computes the next workflow step and its notification caption, runs
// the approve, multi-approve and reject paths (event, mail, status), resolves the mail
// recipient of a step, has the database create notification mail, logs actions through the
// shared document event log, and builds the document's function list as HTML rows. The
// approval members and the document retrieval work on it.
//
// Step codes (NextAction) and document statuses are named in common/document_codes.h
// (kStep..., kStatus...).
// The WebUtls object owns exactly one, hands it its connection whenever its own connection
// string changes, and calls Init before each use; the engine owns its settings reader
// (whose connection follows cn) and its message list, and borrows the connection and the
// language handler.
//
// Init replaces the document, user, IP and language handler and reloads the document's
// fields, but keeps NextAction, MailCaption, the extended-approver state and the messages
// of earlier calls. Used by the thread of its owner's calls, one call at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/document_event_log.h"
#include "common/server_settings.h"

namespace sorrel {

class Env;
class TUniRegHandler;
namespace db {
class Connection;
class Value;
}

// The mail arguments every approval member takes. A mail is created only when WithMail is
// exactly 1 (a script's True, -1, creates none).
struct MailRequest {
  int32_t WithMail = 0;
  int32_t MailWithAttachment = 0;  // DocAsAtt of the mail
  int32_t MailWithNotify = 0;      // DocAsLink (disposition notification) of the mail
  std::string MailText;            // the mail body
};

class TDocActions {
 public:
  // The Env gives the clock (mail send time, event ids) and the pause before the event
  // procedure.
  explicit TDocActions(Env& env);
  ~TDocActions();
  TDocActions(const TDocActions&) = delete;
  TDocActions& operator=(const TDocActions&) = delete;

  // The connection every statement runs on (not owned); also the settings reader's.
  db::Connection* cn() const { return Fcn; }
  void Setcn(db::Connection* connection);
  void Setcn(db::Connection& connection) { Setcn(&connection); }

  // Stores the handler, document, user and IP, then loads the document's row (ReadDocument).
  // A failing select throws (DatabaseError) out of Init. REQUIRES: cn is set.
  void Init(TUniRegHandler* rh, const std::string& DocumentID, const std::string& UserID,
            const std::string& IP);

  TServerSettings& ServSet() { return FServSet; }
  TUniRegHandler* rh() const { return FregHandler; }
  void Setrh(TUniRegHandler* rh) { FregHandler = rh; }

  int32_t NextAction() const { return FNextAction; }
  void SetNextActionValue(int32_t value) { FNextAction = value; }
  int32_t Status() const { return FStatus; }
  void SetStatus(int32_t value) { FStatus = value; }
  int32_t CentralPreApprovement() const { return FCentralPreApprovement; }
  void SetCentralPreApprovement(int32_t value) { FCentralPreApprovement = value; }

  const std::string& UserID() const { return FUserID; }
  void SetUserID(std::string value) { FUserID = std::move(value); }
  const std::string& DocumentID() const { return FDocumentID; }
  void SetDocumentID(std::string value) { FDocumentID = std::move(value); }
  const std::string& Description() const { return FDescripion; }
  void SetDescription(std::string value) { FDescripion = std::move(value); }
  const std::string& Extension() const { return FExtension; }
  void SetExtension(std::string value) { FExtension = std::move(value); }
  const std::string& IDExtendedApprover() const { return FIDExtendedApprover; }
  void SetIDExtendedApprover(std::string value) { FIDExtendedApprover = std::move(value); }
  const std::string& IDCreator() const { return FIDCreator; }
  void SetIDCreator(std::string value) { FIDCreator = std::move(value); }
  const std::string& IDApprover1() const { return FIDApprover1; }
  void SetIDApprover1(std::string value) { FIDApprover1 = std::move(value); }
  const std::string& IDApprover2() const { return FIDApprover2; }
  void SetIDApprover2(std::string value) { FIDApprover2 = std::move(value); }
  const std::string& IDApprover3() const { return FIDApprover3; }
  void SetIDApprover3(std::string value) { FIDApprover3 = std::move(value); }
  const std::string& IDPublisher() const { return FIDPublisher; }
  void SetIDPublisher(std::string value) { FIDPublisher = std::move(value); }
  // Replacement recipients of the notifications of steps 20, 30, 40 and 50.
  const std::string& IDMappedApprover1() const { return FIDMappedApprover1; }
  void SetIDMappedApprover1(std::string value) { FIDMappedApprover1 = std::move(value); }
  const std::string& IDMappedApprover2() const { return FIDMappedApprover2; }
  void SetIDMappedApprover2(std::string value) { FIDMappedApprover2 = std::move(value); }
  const std::string& IDMappedApprover3() const { return FIDMappedApprover3; }
  void SetIDMappedApprover3(std::string value) { FIDMappedApprover3 = std::move(value); }
  const std::string& IDMappedPublisher() const { return FIDMappedPublisher; }
  void SetIDMappedPublisher(std::string value) { FIDMappedPublisher = std::move(value); }
  const std::string& MailCaption() const { return FMailCaption; }
  void SetMailCaption(std::string value) { FMailCaption = std::move(value); }
  const std::string& Documentcode() const { return FDocumentcode; }
  void SetDocumentcode(std::string value) { FDocumentcode = std::move(value); }
  bool HasExtendedApprovers() const { return FHasExtendedApprovers; }

  // Messages collected for the caller; never removed.
  const std::vector<std::string>& dsMsg() const { return slMsg; }

  // ---- Next step (next_action.cpp) -------------------------------------------------------

  // Computes NextAction and MailCaption from the completed step aAction and the document
  // status aStatus; the rules apply in order, a later one overwrites an earlier one, and
  // when none applies both keep their values. Only a caption lookup can throw.
  void SetNextAction(int32_t aAction, int32_t aStatus);
  // The first open extended approver (DocumentFunctions row of function f without
  // DraftExecutedOn, by SortIndex then ID) into IDExtendedApprover; true when it is a valid
  // id. A failing read finds none.
  bool CheckForExtendedApprover(int32_t f);
  // The same, passing over the acting user's own row; HasExtendedApprovers is not cleared
  // first. An error goes into dsMsg and answers false, leaving the state as it was.
  bool CheckForNextExtendedApprover(int32_t f);
  // True when the acting user belongs to the central pre-approval group of setGeneral.
  bool CheckuserInCPAGroup();

  // ---- Mail and action log (approval_mail.cpp) -------------------------------------------

  // The mail address of the recipient of step statusnext; "" for a step without one and on
  // any failure.
  std::string GetMailToFromStatusNext(int32_t statusnext);
  // Has "uspServerCreateMail;1" create a mail from Template; returns its mail id ("" when the
  // procedure answered no row). "-1" adds "50024" to dsMsg; any other answer is logged as a
  // mail event unless Template is 20. Throws when the procedure cannot be called.
  std::string ServerCreateMail(const std::string& aDocID, const std::string& MailBody,
                               const std::string& MailTo, int32_t Template, int32_t DocAsAtt,
                               int32_t DispoNotification, int32_t DocAsPDF,
                               double SendDateTime);
  // The document event log's operations on cn, with the acting user as contact and the
  // client's IP as SessionAndUser. None of them throws. This AddActionToLog is not the
  // WebUtls object's recorder of the same name (TWebUtls::AddActionToLog, five arguments, a
  // few events of its own, the IP as Host; web_utls.h says how the two differ).
  std::string AddActionToLog(int32_t aAction, const std::string& aDocID, const std::string& aID,
                             const std::string& aVal2, const std::string& aExtText,
                             const std::string& aHash, int32_t NextAction,
                             const std::string& IDExtendedApprover);
  std::string LogDocumentEvent(const std::string& aDocID, const std::string& aContactID,
                               const std::string& aMsg, int32_t aEventType,
                               const std::string& hash, const std::string& ExtText);
  std::string LogDocumentEventWithTask(const std::string& aDocID, const std::string& aContactID,
                                       const std::string& aMsg, int32_t aEventType,
                                       const std::string& hash, const std::string& ExtText,
                                       int32_t NextAction, const std::string& IDExtendedApprover);
  std::string MaskedContactRead(const std::string& contactid);

  // ---- Approve, reject and multi-approve (approval_paths.cpp) ----------------------------
  // REQUIRES: Init has run. Each logs its event, computes the next step, creates the mail
  // (WithMail = 1) and writes the new status, in that order, and answers 1. An error of the
  // mail procedure or of the status update throws; what was done before stays done.

  // Approver 1: step 20; status 200 while extended approvers remain, else 400.
  int32_t RunApprove(const MailRequest& mail);
  // An extended approver: step 21; marks the user's row executed (ApproveMulti).
  int32_t RunMultiApprove(const MailRequest& mail);
  // Approver 2: step 30; status 425.
  int32_t RunApprove2(const MailRequest& mail);
  // Approver 3: step 40; status 450.
  int32_t RunApprove3(const MailRequest& mail);
  // Rejection: DocReject and the rejection mail (template 6, no recipient given).
  int32_t RunReject(const MailRequest& mail);
  // "uspDocumentTools;1" with action 101, then logs event 10. Errors of the call are
  // swallowed, those of fetching its parameter list thrown. Always true.
  bool DocReject();
  // "webTools;1" with action 53 for the document and the acting user, errors swallowed as
  // in DocReject.
  void ApproveMulti();

  // ---- Function list (doc_functions.cpp) -------------------------------------------------

  // The document's functions as HTML table rows, each followed by CR LF, or the message of
  // the first error after the procedure was prepared. Throws when "webDocuments;1" cannot
  // be prepared.
  std::string DocFunctions();
  // The extended approvers' rows, the same way, from "ulxSendQMExtended;1".
  std::string DocFunctionsMulti();

 private:
  // Loads the document's row; without a row nothing changes. Throws when the select fails.
  void ReadDocument();
  // The connection, or DatabaseError when none was set.
  db::Connection& Connection() const;
  // SQLGetString on cn; "" without a connection.
  std::string Read(const std::string& sql) const;
  // NextAction := step, MailCaption := the caption's translation.
  void SetStep(int32_t step, const char* caption);
  // The address of contact c in viewContacts.
  std::string AddressOf(const std::string& contact_id) const;
  // The address of the document's contact in column, or of the replacement when valid.
  std::string AddressOfDocumentContact(const char* column, const std::string& replacement) const;
  // Mails the recipient with the template of NextAction (none for a step without one).
  void MailNextStep(const MailRequest& mail, const std::string& recipient);
  void Mail(const MailRequest& mail, const std::string& recipient, int32_t mail_template);
  // Runs the procedure with values from position 1, swallowing the errors of setting them
  // and of the run; fetching its parameter list throws.
  void CallQuietly(const char* procedure_name, const std::vector<db::Value>& values);
  // Runs a status update; throws when it fails.
  void UpdateDocument(const std::string& assignments);
  // The event log with this engine's connection, user and client text.
  DocumentEventLog& Tools();
  // One HTML row of the function list; "" when contact_id is not a valid id.
  std::string FunctionRow(const char* caption_key, const std::string& contact_id,
                          const std::string& date_text);
  std::string Row(const char* caption_key, const std::string& value, const std::string& date_text);

  Env& env_;
  DocumentEventLog FTools;
  TServerSettings FServSet;
  db::Connection* Fcn = nullptr;
  TUniRegHandler* FregHandler = nullptr;
  int32_t FNextAction = 0;
  int32_t FStatus = 0;
  int32_t FCentralPreApprovement = 0;
  std::string FUserID;
  std::string FDocumentID;
  std::string FDescripion;
  std::string FExtension;
  std::string FIDExtendedApprover;
  std::string FIDCreator;
  std::string FIDApprover1;
  std::string FIDApprover2;
  std::string FIDApprover3;
  std::string FIDPublisher;
  std::string FIDMappedApprover1;
  std::string FIDMappedApprover2;
  std::string FIDMappedApprover3;
  std::string FIDMappedPublisher;
  std::string FMailCaption;
  std::string FCPACCGroup;
  std::string FIP;
  std::vector<std::string> slMsg;
  bool FHasExtendedApprovers = false;
  std::string FDocumentcode;
};

}  // namespace sorrel
