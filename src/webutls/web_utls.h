// TWebUtls: the WebUtls object ("Sorrel.WebUtls", interface IWebUtls).
//
// A page creates one, writes ConStr, userid, ip and DocumentID, calls a member or a few and
// releases it. The object owns its connection cULX (opened by the first statement, not by
// ConStr), the thirteen stored-procedure components of its stored design on that
// connection, and its debug log "ulxdebug64.log". Nothing survives the object.
//
// Members are reached through the dispatch table (web_utls_dispatch.cpp binds them); each
// area of members lives in its own file. One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "approval/doc_actions.h"
#include "common/debug_log.h"
#include "common/uni_reg_handler.h"
#include "db/connection.h"
#include "db/stored_proc.h"
#include "frame/automation_object.h"
#include "frame/variant.h"

namespace sorrel {

class Env;

class TWebUtls : public AutomationObject {
 public:
  explicit TWebUtls(Env& env);
  ~TWebUtls() override;

  // Properties.
  Variant GetUserID() const { return Variant::Text(FUserID); }
  void SetUserID(const Variant& value) { FUserID = value.AsText(); }
  Variant GetConStr() const { return Variant::Text(FConString); }
  // Stores the text and hands it to cULX; a string that does not work shows only at the
  // first statement.
  void SetConStr(const Variant& value);
  Variant GetDocumentID() const { return Variant::Text(FDocumentID); }
  void SetDocumentID(const Variant& value) { FDocumentID = value.AsText(); }
  Variant GetErrMsg() const { return FErrMsg; }
  void SetErrMsg(const Variant& value) { FErrMsg = value; }
  void SetIP(const Variant& value) { FIP = value.AsText(); }

  // `what` compared as a number: 1 gives the server file of "sorrel.WebUtls", 2 its
  // last-write date "yyyymmdd" (throws when there is no such file), anything else empty.
  // Throws ConversionError when `what` is not a number.
  Variant Info(const Variant& what);

  // True when userid and DocumentID are both valid identifiers; otherwise sets ErrMsg to the
  // complaint about the last bad one and returns false.
  bool CheckIDs();

  // Language members: the language file of `rh` and a look-up in it.
  Variant GetrhLngFile() const;
  void SetrhLngFile(const Variant& path);
  Variant Lng(const Variant& group, const Variant& section, const Variant& default_value);

  // Closes cULX and gives it the new connection string, then hands cULX to the approval
  // object. Never fails: errors go to the log.
  void cULXSetConnection(const std::string& con_string);

  // ---- Document retrieval (document_retrieval.cpp) -------------------------------------
  // Each member writes the document's content into a file under docpath (a plain prefix)
  // and returns the file's path, or the message of an error in its place, enciphered.

  // The current published content, named by the file mask. Fails at the boundary when the
  // approval object cannot read the document.
  Variant GetDoc(const Variant& docpath, const Variant& doctype);
  Variant GetDraft(const Variant& docpath, const Variant& doctype);
  // Fails at the boundary when the connection cannot be opened.
  Variant GetPDF(const Variant& docpath);
  // The backup stored under the event, into docpath's sub-folder "history".
  Variant GetHistory(const Variant& docpath, const Variant& eventid);

  // The workers: write the file and record the view event. Errors they let through reach the
  // member, which returns their message.
  void UlxDocumentView(const std::string& aDocument, const std::string& aDocID,
                       const std::string& aContactID, const std::string& aIP);
  void UlxDocumentDraftView(const std::string& aDocument, const std::string& aDocID,
                            const std::string& aContactID, const std::string& aIP);
  void UlxPDFView(const std::string& aDocument, const std::string& aDocID,
                  const std::string& aContactID, const std::string& aIP);
  void GetHistoryDoc(const std::string& aDocument, const std::string& aEventID,
                     const std::string& aContactID, const std::string& aIP);

  // ---- Check-out, check-in and upload (check_in_out.cpp) ---------------------------------

  // Writes the document to docpath + safe name + "[docid]" + extension, checked out to this
  // connection's workstation; `error` gets the refusal, empty on success.
  Variant checkout(const Variant& conn, const Variant& docpath, const Variant& docid,
                   const Variant& doctype, const Variant& contactid, const Variant& ip,
                   const Variant& debug, Variant& error);
  // 0 carried out (`error` empty or the refusal), 1 blocked extension, 2 file not found,
  // 4 the file name lacks the document id. The file is deleted, except when its content could
  // not be stored ("Can not check in - ..." in `error`).
  int32_t checkin(const Variant& conn, const Variant& docid, const Variant& filename,
                  const Variant& userid, Variant& folderid, const Variant& ip, const Variant& msg,
                  Variant& error);
  // 0 carried out, 1 blocked extension, 2 file not found, 3 a draft with the same content
  // exists. The file is deleted in every outcome.
  int32_t ULXUploadDraft(const Variant& cn, const Variant& filename, const Variant& userid,
                         Variant& folderid, const Variant& ip, const Variant& msg,
                         const Variant& docname);
  // 0 when the file exists (extension, size, hash and path set), else 1 with `msg` set.
  int32_t FileProperties(const Variant& filename, Variant& extension, Variant& size,
                         Variant& hash, Variant& path, Variant& msg);

  // Empty, or the reason the check-out was refused.
  std::string UlxDocumentEdit(const std::string& aDocument, const std::string& aDocID,
                              const std::string& aContactID, const std::string& aIP);
  // The check-in protocol: empty on success (also for unchanged content), else the reason;
  // "Can not check in - ..." when the content could not be stored (then no event is
  // recorded).
  std::string UlxDocumentCheckIn(const std::string& aDocument, const std::string& aDocID,
                                 const std::string& aContactID, const std::string& aIP,
                                 int32_t CheckInPublished);

  // ---- Events, comments and mail (events_mail.cpp) ---------------------------------------
  // None of these throws except ServerCreateMail when its procedure cannot be opened.

  // The message template of an event type in the configured language ("" when missing).
  std::string GetEventMsg(int32_t event);
  // The WebUtls object's own event recorder: records events 7, 8, 16, 25 (as type 40), 40
  // and 41 (common/document_codes.h) and only logs any other. Returns "". Not the approval
  // engine's TDocActions::AddActionToLog of the same name, which takes eight arguments and
  // records every action through the shared event log: that one reads column "ger" or "msg"
  // where this one reads the column the language value names, fills "%x" with
  // dbo.ContactDisplayName where this one reads viewContacts.suchen, writes EventNotes and
  // SessionAndUser where this one writes the IP as Host, and stores the mail event as type 19
  // where this one stores it as 40.
  std::string AddActionToLog(int32_t event, const std::string& docID, const std::string& hash,
                             const std::string& contactID, const std::string& ip);
  // Inserts one "DocumentEvents" row on cULX; returns its id, also when the insert failed
  // (logged). An id another machine took in the same millisecond is replaced by a new one.
  // Unlike the shared event log's LogDocumentEvent (approval and test engines), it writes the
  // IP as "Host" (no EventNotes, no SessionAndUser) and runs on this object's connection.
  std::string LogDocumentEvent(const std::string& aDocID, const std::string& aContactID,
                               const std::string& aMsg, const std::string& aIP,
                               int32_t aEventType, const std::string& hash);
  // Records an event through "uspEventLog;1" after a pause of 100 ms (a new id when the
  // first one is taken).
  void LogDocEvent(const std::string& aContactID, const std::string& DocumentID,
                   const std::string& y, int32_t EventType, const std::string& hash,
                   const std::string& EventNotes);
  std::string CommentInsert(const std::string& FDocID, const std::string& FContactID,
                            const std::string& FMsg);
  // The document's mail addresses, each followed by ";", without repeats.
  std::string GetMailTo(const std::string& FDocID);
  void ServerCreateMail(const std::string& aDocID, const std::string& MailBody,
                        const std::string& MailTo, const std::string& ContactID,
                        const std::string& IP, int32_t Template, int32_t DocAsAtt,
                        int32_t DispoNotification, int32_t DocAsPDF, double SendDateTime);

  // ---- Approval (approval_members.cpp) ---------------------------------------------------
  // Each but GetActionApprove checks userid and DocumentID first (on failure: -1, or "" for
  // docFunctions, with ErrMsg set) and answers an error inside as the approval engine's
  // messages (each + CR LF), "/" and the error's message.

  // The step that follows docAction for this document; the step, its recipient's mail
  // address and its caption also go into the three in-and-out arguments.
  Variant getNextAction(const Variant& docAction, Variant& StatusNext, Variant& MailNext,
                        Variant& MailCaptionNext);
  // The approvals of approver 1, an extended approver, approver 2 and approver 3, and the
  // rejection: 1 when done. The flags arrive as 8-bit integers; mail only for WithMail 1.
  Variant docApprove(const Variant& WithMail, const Variant& MailWithAttachment,
                     const Variant& MailWithNotify, const Variant& MailText);
  Variant docMultiApprove(const Variant& WithMail, const Variant& MailWithAttachment,
                          const Variant& MailWithNotify, const Variant& MailText);
  Variant docApprove2(const Variant& WithMail, const Variant& MailWithAttachment,
                      const Variant& MailWithNotify, const Variant& MailText);
  Variant docApprove3(const Variant& WithMail, const Variant& MailWithAttachment,
                      const Variant& MailWithNotify, const Variant& MailText);
  Variant docReject(const Variant& WithMail, const Variant& MailWithAttachment,
                    const Variant& MailWithNotify, const Variant& MailText);
  // The document's function list as HTML rows.
  Variant docFunctions();
  // 1 to 4: the first of the web-tools checks 7, 73, 71 and 71 that answered above 0; 0 when
  // none did. No identifier check; a database error fails the call at the boundary.
  Variant GetActionApprove();

  // ---- Thumbnails (thumbnail.cpp) ---------------------------------------------------------

  // A JPEG picture of the document doctype pixels high (empty: 80) in docpath's sub-folder
  // "thumbs", named docid_hash_height.jpg; answers its path, or the message of an error in
  // reading the stored thumbnail, enciphered. Up to 150 pixels from the stored thumbnail,
  // above from the content (recording view event 7 "webimage", also for a cached picture).
  // Fails at the boundary for a doctype that is no integer, a name that would leave the
  // folder, a content procedure that does not open and a content that is no JPEG picture.
  Variant GetThumbnail(const Variant& conn, const Variant& docpath, const Variant& docid,
                       const Variant& doctype, const Variant& contactid, const Variant& ip,
                       const Variant& debug);

  TDocActions& DocActions() { return *FDocActions; }

  Env& env() const { return env_; }
  const DebugLog& log() const { return log_; }

 private:
  void BindMembers();
  // What the check-in protocol tells checkin: the text for `error`, and whether the file
  // must stay because its content could not be stored.
  struct CheckInOutcome {
    std::string message;
    bool keep_file = false;
  };
  CheckInOutcome CheckInProtocol(const std::string& aDocument, const std::string& aDocID,
                                 const std::string& aContactID, const std::string& aIP,
                                 int32_t CheckInPublished);
  // The steps of the check-in protocol: the reason not to check in ("" to go on), the check
  // step (true: the content is unchanged), and the store and end steps ("" when the content
  // was stored, else "Can not check in - " and why).
  std::string CheckInRefusal(const std::string& aDocument, const std::string& aDocID);
  bool CheckInContentUnchanged(const std::string& aDocument, const std::string& aDocID,
                               const std::string& hash, int32_t CheckInPublished);
  std::string CheckInStore(const std::string& aDocument, const std::string& aDocID);
  // The shell of the approval members: the identifier check, then `steps` under one catch
  // whose error is logged under `label` and answered as the messages, "/" and the error.
  Variant ApprovalShell(const Variant& failed_check, const char* label,
                        const std::function<Variant()>& steps);
  // The start of the approve, reject and function-list members: the log line, the
  // connection and the document handed to the approval engine.
  void StartApproval();
  using ApprovalPath = int32_t (TDocActions::*)(const MailRequest&);
  Variant RunApprovalPath(const char* label, ApprovalPath path, const Variant& WithMail,
                          const Variant& MailWithAttachment, const Variant& MailWithNotify,
                          const Variant& MailText);
  // Runs the web-tools check `action` for the document and the user; true above 0.
  bool WebToolsCheck(int32_t action);

  // GetThumbnail's making of a missing picture: the stored thumbnail or the content into a
  // work file (true when one was written), then resampled into target. An error reading the
  // stored thumbnail is logged and becomes the result text.
  void MakeThumbnail(const std::string& target, const std::string& aDocID, int32_t height,
                     std::string& result);
  bool StoredThumbnailToFile(const std::string& file, const std::string& aDocID,
                             std::string& result);
  bool ContentToFile(const std::string& file, const std::string& aDocID);
  // Runs the import procedure for an upload under key, or under a new id (into key) when
  // another host took it; false when it failed (logged).
  bool UploadImport(const std::string& filename, std::string& key,
                    const std::string& folder, const std::string& userid,
                    const std::string& name, const std::string& ext);

  Env& env_;
  DebugLog log_;

  // Components of the stored design, used by the members under these names. Private: what
  // they do shows in the members' results and in the database's rows.
  db::Connection cULX;
  TUniRegHandler rh;
  db::StoredProc spDocView;
  db::StoredProc spHistoryFile;
  db::StoredProc spPDFView;
  db::StoredProc spDocDraftView;
  db::StoredProc spDocEdit;
  db::StoredProc spDocCheckIn;
  db::StoredProc spDocImport;
  db::StoredProc spEventLog;
  db::StoredProc spDocumentComment;
  db::StoredProc spServerCreateMail;
  db::StoredProc spMailAddys;
  db::StoredProc spGetThumb;
  db::StoredProc spWebTools;

  std::unique_ptr<TDocActions> FDocActions;
  Variant FErrMsg;
  std::string FUserID;
  std::string FConString;
  std::string FIP;
  std::string FDocumentID;
};

// Enters "Sorrel.WebUtls" into the object registry. Called by the host at start and by tests.
void RegisterWebUtls();

}  // namespace sorrel
