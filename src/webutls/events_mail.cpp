// Events, comments and mail of the WebUtls object: its own event recorder (message look-up by
// the configured language column, the user's display name, one INSERT with the client's IP
// as "Host"), the event procedure, comments and notification mail. The approval engine has
// recorders of the same names that differ from these; do not merge them.
#include <exception>
#include <string>

#include "common/div_utls.h"
#include "common/document_codes.h"
#include "common/new_id_insert.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "db/value.h"
#include "frame/env.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

using db::Value;

// The EventType an event is recorded with, or 0 for an event that is not handled.
int32_t RecordedEventType(int32_t event) {
  // Listed events map to themselves, kEventMailCreated maps to kEventDraftUploaded, and any other
  // value yields 0, which AddActionToLog reads as not handled.
  switch (event) {
    case kEventDocumentViewed:
    case kEventCheckedIn:
    case kEventCheckedInUnchanged:
    case kEventDraftUploaded:
    case kEventDraftViewed:
      return event;
    case kEventMailCreated:  // takes its text from type 25 and is stored as an upload event
      return kEventDraftUploaded;
    default:
      return 0;
  }
}

}  // namespace

std::string TWebUtls::GetEventMsg(int32_t event) {
  // The language value names the message column, whatever it holds.
  const std::string lang = SQLGetString(cULX, "select language from SetGeneral where id = 1");
  const std::string sql =
      "select " + lang + " from EventMessages where EventType = " + std::to_string(event);
  log_.Write("GetEventMsg: " + sql);
  return SQLGetString(cULX, sql);
}

// Turns an event into one DocumentEvents row: maps its type, fetches the message for the event as
// passed rather than the mapped type, fills %x with the contact's display name, then calls
// LogDocumentEvent. Any std::exception is logged and dropped, and the result is always empty.
std::string TWebUtls::AddActionToLog(int32_t event, const std::string& docID,
                                     const std::string& hash, const std::string& contactID,
                                     const std::string& ip) {
  try {
    const int32_t recorded_type = RecordedEventType(event);
    // An unhandled event writes nothing to the database, only this log line.
    if (recorded_type == 0) {
      log_.Write("Event not handled: " + std::to_string(event));
      return std::string();
    }
    std::string msg = GetEventMsg(event);
    if (event == kEventCheckedInUnchanged) log_.Write("docEventCheckHash1: " + msg);
    const std::string name =
        SQLGetString(cULX, "select suchen from viewContacts where contactid=" + Quoted(contactID));
    // Only the first %x is filled; ReplaceFirst may cut the text or reduce it to 8-bit, unlike
    // ReplaceFirstUncut used for file names.
    msg = ReplaceFirst(msg, "%x", name);
    if (event == kEventCheckedIn) log_.Write("docEventCheckIn: " + msg);
    if (event == kEventCheckedInUnchanged) log_.Write("docEventCheckHash2: " + msg);
    LogDocumentEvent(docID, contactID, msg, ip, recorded_type, hash);
  } catch (const std::exception& e) {
    log_.Write("AddActionToLog: " + std::string(e.what()));
  }
  return std::string();
}

// Takes extension and version from the document's Documents row and inserts the event under a
// fresh id. Only the insert is inside the try, so anything the look-ups throw reaches the caller.
std::string TWebUtls::LogDocumentEvent(const std::string& aDocID, const std::string& aContactID,
                                       const std::string& aMsg, const std::string& aIP,
                                       int32_t aEventType, const std::string& hash) {
  const std::string where = " FROM Documents WHERE DocumentID = " + Quoted(aDocID);
  const std::string ext = SQLGetString(cULX, "SELECT Extension" + where);
  // A viewed event records ULXCurrVersNr, every other event type ULXVersNr.
  std::string version = SQLGetString(
      cULX,
      (aEventType == kEventDocumentViewed ? "SELECT ULXCurrVersNr" : "SELECT ULXVersNr") + where);
  // An empty result, also for a document id with no row, is stored as version "1".
  if (version.empty()) version = "1";
  // The result is the id whether or not the insert went through.
  std::string id;
  try {
    // The lambda receives the new id to insert under; SQLExecuteOrThrow makes a failed statement
    // reach the catch below instead of passing silently.
    InsertWithNewId(env_, id, [&](const std::string& new_id) {
      SQLExecuteOrThrow(
          cULX,
          "INSERT INTO DocumentEvents "
          "(EventID, DocumentID, ContactID, EventDescription, EventType, Version, Hash, "
          "Extension, Host) VALUES (" +
          Quoted(new_id) + "," + Quoted(aDocID) + "," + Quoted(aContactID) + "," +
          Quoted(aMsg) + "," + std::to_string(aEventType) + "," + Quoted(version) + "," +
          Quoted(hash) + "," + Quoted(ext) + "," + Quoted(aIP) + ")");
    });
  } catch (const std::exception& e) {
    log_.Write("LogDocumentEvent: event " + id + " not written: " + e.what());
  }
  return id;
}

// Records an event through the spEventLog procedure rather than a direct INSERT, after a 100 ms
// pause via env_, with the event id supplied by InsertWithNewId. Every std::exception is logged
// and swallowed, and the id is not returned.
void TWebUtls::LogDocEvent(const std::string& aContactID, const std::string& DocumentID,
                           const std::string& y, int32_t EventType, const std::string& hash,
                           const std::string& EventNotes) {
  try {
    env_.SleepMs(100);
    spEventLog.SetParam("@ContactID", Value::Text(aContactID));
    spEventLog.SetParam("@DocumentID", Value::Text(DocumentID));
    spEventLog.SetParam("@EventType", Value::Integer(EventType));
    spEventLog.SetParam("@y", Value::Text(y));
    spEventLog.SetParam("@hash", Value::Text(hash));
    spEventLog.SetParam("@EventNotes", Value::Text(EventNotes));
    std::string id;
    InsertWithNewId(env_, id, [&](const std::string& new_id) {
      spEventLog.SetParam("@EventID", Value::Text(new_id));
      spEventLog.Execute();
    });
  } catch (const std::exception& e) {
    log_.Write("LogDocEvent " + std::string(e.what()));
  }
}

// Adds a comment through spDocumentComment with action "add"; a failure is only logged and the
// result is always empty, so the caller cannot tell whether it was stored.
std::string TWebUtls::CommentInsert(const std::string& FDocID, const std::string& FContactID,
                                    const std::string& FMsg) {
  try {
    DataSetClose(spDocumentComment);
    spDocumentComment.SetParam("@action", Value::Text("add"));
    spDocumentComment.SetParam("@DocumentID", Value::Text(FDocID));
    spDocumentComment.SetParam("@UserID", Value::Text(FContactID));
    spDocumentComment.SetParam("@comment", Value::Text(FMsg));
    spDocumentComment.Execute();
  } catch (const std::exception& e) {
    log_.Write("CommentInsert: " + std::string(e.what()));
  }
  return std::string();
}

// Collects the document's addresses into one text, each followed by ";", e.g. rows "a@x", "a@x",
// "b@x" give "a@x;b@x;". On any std::exception the partial list is dropped and "" returned.
std::string TWebUtls::GetMailTo(const std::string& FDocID) {
  try {
    DataSetClose(spMailAddys);
    spMailAddys.SetParam("@DocID", Value::Text(FDocID));
    spMailAddys.Open();
    std::string list;
    for (db::ResultSet& rows = spMailAddys.Result(); !rows.Eof(); rows.Next()) {
      const std::string addr = rows.Field("MailPlain").AsText();
      // A substring test: an address inside one already listed is left out too.
      if (list.find(addr) == std::string::npos) list += addr + ";";
    }
    spMailAddys.Close();
    log_.Write("Mailto: " + list);
    return list;
  } catch (const std::exception& e) {
    log_.Write("GetMailTo: " + std::string(e.what()));
    return std::string();
  }
}

// Creates a mail through spServerCreateMail, then records the mail event. Errors reading the
// answer are logged, yet the procedure is still closed and the event still recorded.
// DispoNotification is passed as @DocAsLink.
void TWebUtls::ServerCreateMail(const std::string& aDocID, const std::string& MailBody,
                                const std::string& MailTo, const std::string& ContactID,
                                const std::string& IP, int32_t Template, int32_t DocAsAtt,
                                int32_t DispoNotification, int32_t DocAsPDF,
                                double SendDateTime) {
  std::string mailid;
  spServerCreateMail.SetParam("@DocID", Value::Text(aDocID));
  spServerCreateMail.SetParam("@MailTemplate", Value::Integer(Template));
  spServerCreateMail.SetParam("@DocAsAtt", Value::Integer(DocAsAtt));
  spServerCreateMail.SetParam("@DocAsLink", Value::Integer(DispoNotification));
  spServerCreateMail.SetParam("@udfMailBody", Value::Text(MailBody));
  spServerCreateMail.SetParam("@MailTo", Value::Text(MailTo));
  spServerCreateMail.SetParam("@ContactID_Login", Value::Text(ContactID));
  spServerCreateMail.SetParam("@DocAsPDF", Value::Integer(DocAsPDF));
  spServerCreateMail.SetParam("@SendMailOn", Value::DateTime(SendDateTime));
  spServerCreateMail.Open();  // an error here goes to the caller
  try {
    db::ResultSet& row = spServerCreateMail.Result();
    if (!row.Eof()) {
      // Every field of the answer row is logged, each prefixed with "/", before mailid is read.
      for (int i = 0; i < row.FieldCount(); ++i) log_.Write("/" + row.Field(i).AsText());
      mailid = row.Field("mailid").AsText();
    }
  } catch (const std::exception& e) {
    log_.Write("ServerCreateMail: " + std::string(e.what()));
  }
  spServerCreateMail.Close();
  // The mail id travels as the hash argument into the Hash column; it is empty when the procedure
  // returned no row or reading it failed.
  AddActionToLog(kEventMailCreated, aDocID, mailid, ContactID, IP);
}

}  // namespace sorrel
