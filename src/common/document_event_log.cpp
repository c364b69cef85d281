/*
 * Records document events in DocumentEvents in one of two ways. AddActionToLog sends the actions
 * on a fixed workflow list to "uspEventLog;1" on the shared connection cn_. Every other action is
 * first turned by ShapeOf into an event type, a message, a hash and notes. LogDocumentEvent then
 * writes it as a plain INSERT on a second connection that uses cn_'s connection string. Message
 * templates come from EventMessages in the column that SetGeneral's language picks; "%x" is
 * replaced by user_id_'s display name and "%y" as the shape says. cn_ may be null, in which case
 * lookups give "" and nothing reaches the database; write failures are caught and reported through
 * cn_'s DebugModeMessage.
 */
#include "common/document_event_log.h"

#include <algorithm>
#include <exception>
#include <initializer_list>

#include "common/div_utls.h"
#include "common/document_codes.h"
#include "common/new_id_insert.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "db/connection.h"
#include "db/stored_proc.h"
#include "frame/env.h"

namespace sorrel {
namespace {

// The pause before every call of "uspEventLog;1".
constexpr int kEventProcedurePauseMs = 100;

bool IsOneOf(int32_t value, std::initializer_list<int32_t> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Actions that carry a workflow step and are logged through "uspEventLog;1".
bool IsWorkflowAction(int32_t action) {
  // A number on this list always takes the procedure path, whatever NextAction is, so ShapeOf
  // never sees it.
  return IsOneOf(action, {1, 5, 6, 8, 9, 10, 24, 27, 38, 39, 44, 45, 46, 107});
}

// What fills "%y" of an action's message.
enum class SecondValueFrom {
  kNone,              // not filled
  kVal2,              // aVal2 as it is
  kFolderOfID,        // the description of the folder aID
  kDocumentOfVal2,    // the description of the document aVal2
  kContactOfVal2,     // the display name of the contact aVal2
  // With an empty aVal2 the "%y" placeholder stays in the message text.
  kContactOfAnyVal2,  // the same, only when aVal2 is not empty
};
// Source of the Hash column: nothing, aID, aHash, or aID after "MailID: ".
enum class HashFrom { kEmpty, kID, kHash, kMailID };

// How one action that is not a workflow action is written.
struct EventShape {
  // The defaults match the fallback row of ShapeOf, except event_type, which the fallback sets to
  // the action number.
  SecondValueFrom second = SecondValueFrom::kContactOfAnyVal2;
  int32_t event_type = 0;
  HashFrom hash = HashFrom::kEmpty;
  // When true, aExtText is stored as EventNotes; otherwise the notes stay empty.
  bool notes_from_ext_text = false;
};

// The rows of the event log's table of actions; a row names the action by its number, as the
// table does, except for the actions the programs raise by name.
EventShape ShapeOf(int32_t action) {
  using enum SecondValueFrom;
  using enum HashFrom;
  // Each row is {source of %y, stored event type, hash source, notes from aExtText}. The rows
  // cover disjoint numbers, and the last line catches every number not listed.
  if (action == 4) return {kNone, 4, kEmpty, true};
  if (action == kEventDocumentViewed) return {kNone, kEventDocumentViewed, kID, false};
  if (action == 12) return {kNone, 12, kEmpty, false};
  if (IsOneOf(action, {13, 14, 15, 18})) return {kVal2, action, kHash, false};
  if (IsOneOf(action, {17, 48})) return {kVal2, action, kEmpty, false};
  if (action == 19) return {kNone, 19, kID, false};
  if (action == 20) return {kVal2, 20, kHash, true};
  if (action == 22) return {kFolderOfID, 22, kID, false};
  if (action == 23) return {kVal2, 23, kEmpty, true};
  // The mail action keeps the message of 25, because the template is looked up by action number.
  // It is stored as kEventMailLogged with the hash "MailID: " plus aID.
  if (action == kEventMailCreated) return {kNone, kEventMailLogged, kMailID, false};
  if (IsOneOf(action, {31, 32})) return {kVal2, action, kEmpty, true};
  if (IsOneOf(action, {33, 34})) return {kNone, action, kEmpty, false};
  if (action == 35) return {kDocumentOfVal2, 35, kEmpty, false};
  if (action == 36) return {kVal2, 36, kHash, false};
  if (IsOneOf(action, {37, 42})) return {kVal2, action, kEmpty, false};
  if (action == 47) return {kContactOfVal2, 47, kEmpty, false};
  // All of 60 to 65 are stored with event type 0, while the message still comes from the action's
  // own number.
  if (action >= 60 && action <= 65) return {kVal2, 0, kEmpty, false};
  // Any unlisted action is stored under its own number, with a contact name for %y only when aVal2
  // is given.
  return {kContactOfAnyVal2, action, kEmpty, false};
}

}  // namespace

DocumentEventLog::DocumentEventLog(Env& env) : env_(env) {}

// Every read goes through here; without a connection it returns "" and runs no query.
std::string DocumentEventLog::Lookup(const std::string& sql) {
  return cn_ != nullptr ? SQLGetString(*cn_, sql) : std::string();
}

std::string DocumentEventLog::MessageOf(int32_t event_type) {
  const std::string language = Lookup("select language from SetGeneral where id = 1");
  // Only the value "ger" selects a column of that name. Any other language, including "" when
  // there is no connection, falls back to "msg".
  const std::string column = language == "ger" ? language : "msg";
  return Lookup("select " + column +
                " from EventMessages where EventType = " + std::to_string(event_type));
}

std::string DocumentEventLog::MaskedContactRead(const std::string& contactid) {
  // The mask is read again on every call, and both the contact id and the mask pass through Quoted
  // into dbo.ContactDisplayName.
  const std::string mask = Lookup("select contactmask from setgeneral");
  return Lookup("select dbo.ContactDisplayName(" + Quoted(contactid) + "," + Quoted(mask) + ")");
}

std::string DocumentEventLog::LogDocumentEvent(const std::string& aDocID,
                                               const std::string& aContactID,
                                               const std::string& aMsg, int32_t aEventType,
                                               const std::string& hash,
                                               const std::string& ExtText) {
  const std::string extension =
      Lookup("SELECT Extension FROM Documents WHERE DocumentID = " + Quoted(aDocID));
  // Viewed events store the current version number and all others ULXVersNr; an empty answer, as
  // always without a connection, is stored as "1".
  const char* version_column = aEventType == kEventDocumentViewed ? "ULXCurrVersNr" : "ULXVersNr";
  std::string version = Lookup(std::string("SELECT ") + version_column +
                               " FROM Documents WHERE DocumentID = " + Quoted(aDocID));
  if (version.empty()) version = "1";
  // The statement is a lambda because the EventID is only known when InsertWithNewId hands out a
  // candidate; all other values are fixed before that.
  const auto statement = [&](const std::string& id) {
    return "INSERT INTO DocumentEvents "
           "(EventID, DocumentID, ContactID, EventDescription, EventType, Version, Hash, "
           "Extension, EventNotes,SessionAndUser) VALUES (" +
           Quoted(id) + "," + Quoted(aDocID) + "," + Quoted(aContactID) + "," + Quoted(aMsg) +
           "," + std::to_string(aEventType) + "," + Quoted(version) + "," + Quoted(hash) + "," +
           Quoted(extension) + "," + Quoted(ExtText) + "," + Quoted(session_and_user_) + ")";
  };
  std::string id;
  try {
    // The insert runs on a connection of its own, outside any transaction of cn.
    db::Connection connection(env_);
    // Copying cn_'s connection string points the separate connection at the same database; without
    // cn_ the connection is left as constructed.
    if (cn_ != nullptr) connection.SetConnectionString(cn_->ConnectionString());
    // InsertWithNewId stores the id in id. Without cn_ the callback runs no statement, so an id is
    // returned for which no row exists.
    InsertWithNewId(env_, id, [&](const std::string& new_id) {
      if (cn_ != nullptr) connection.ExecuteStatement(statement(new_id));
    });
  } catch (const std::exception& e) {
    // The row is lost; the caller still gets the id, the owner's debug log (the connection's
    // message sink) says why.
    if (cn_ != nullptr) {
      // id is whatever InsertWithNewId had stored when the exception came, possibly "" if the
      // failure came earlier. That same value is returned.
      cn_->DebugModeMessage("LogDocumentEvent: event " + id + " not written: " + e.what());
    }
  }
  return id;
}

std::string DocumentEventLog::LogDocumentEventWithTask(
    const std::string& aDocID, const std::string& aContactID, const std::string& aMsg,
    int32_t aEventType, const std::string& hash, const std::string& ExtText, int32_t NextAction,
    const std::string& IDExtendedApprover) {
  // Without a connection nothing is called and "" is returned.
  if (cn_ == nullptr) return std::string();
  try {
    db::StoredProc procedure(*cn_, "uspEventLog;1");
    // Refresh comes before any parameter is set. Each call then pauses kEventProcedurePauseMs
    // through env_.SleepMs.
    procedure.Refresh();
    env_.SleepMs(kEventProcedurePauseMs);
    // Parameters 2 to 10 are bound once. Only parameter 1, the EventID, is set inside the
    // callback, so every callback run reuses them.
    procedure.SetParam(2, db::Value::Text(aContactID));
    procedure.SetParam(3, db::Value::Text(aDocID));
    procedure.SetParam(4, db::Value::Integer(aEventType));
    procedure.SetParam(5, db::Value::Text(aMsg));
    procedure.SetParam(6, db::Value::Text(hash));
    procedure.SetParam(7, db::Value::Text(ExtText));
    procedure.SetParam(8, db::Value::Text("Web"));
    procedure.SetParam(9, db::Value::Integer(NextAction));
    procedure.SetParam(10, db::Value::Text(IDExtendedApprover));
    std::string id;
    InsertWithNewId(env_, id, [&](const std::string& new_id) {
      procedure.SetParam(1, db::Value::Text(new_id));
      procedure.Execute();
    });
  } catch (const std::exception& e) {
    // The event is lost; the caller learns the newest event that exists, the log why.
    cn_->DebugModeMessage("LogDocumentEventWithTask: event not written: " + std::string(e.what()));
  }
  // The result is read back as the greatest EventID stored for aDocID rather than taken from id.
  // After a failure it is the greatest one that already existed.
  return Lookup("select max(EventID) from DocumentEvents where DocumentID=" + Quoted(aDocID));
}

std::string DocumentEventLog::LogWorkflowAction(int32_t aAction, const std::string& aDocID,
                                                const std::string& aVal2,
                                                const std::string& aExtText,
                                                const std::string& aHash, int32_t NextAction,
                                                const std::string& IDExtendedApprover) {
  if (NextAction > 0) {
    // Workflow actions always go out with an empty message. With a next step, "" is returned
    // whether or not the write succeeded.
    LogDocumentEventWithTask(aDocID, user_id_, "", aAction, aHash, aExtText, NextAction,
                             IDExtendedApprover);
    return std::string();
  }
  // Without a step the hash falls back to aVal2 when aHash is empty, and the step and extended
  // approver go out as 0 and "". This also holds for a negative NextAction.
  const std::string& hash = aHash.empty() ? aVal2 : aHash;
  return LogDocumentEventWithTask(aDocID, user_id_, "", aAction, hash, aExtText, 0, "");
}

std::string DocumentEventLog::AddActionToLog(int32_t aAction, const std::string& aDocID,
                                             const std::string& aID, const std::string& aVal2,
                                             const std::string& aExtText, const std::string& aHash,
                                             int32_t NextAction,
                                             const std::string& IDExtendedApprover) {
  if (IsWorkflowAction(aAction)) {
    return LogWorkflowAction(aAction, aDocID, aVal2, aExtText, aHash, NextAction,
                             IDExtendedApprover);
  }
  const EventShape shape = ShapeOf(aAction);
  // The template is looked up by aAction, not by shape.event_type; the two differ for 25 and for
  // 60 to 65.
  std::string message = MessageOf(aAction);
  // ReplaceFirst fills only the first "%x" and cuts the text on each side to 255 Windows-1252
  // characters before "%y" is filled.
  message = ReplaceFirst(message, "%x", MaskedContactRead(user_id_));
  switch (shape.second) {
    case SecondValueFrom::kNone:
      break;
    case SecondValueFrom::kVal2:
      message = ReplaceFirst(message, "%y", aVal2);
      break;
    case SecondValueFrom::kFolderOfID:
      message = ReplaceFirst(
          message, "%y", Lookup("select Description from Folders where FolderID=" + Quoted(aID)));
      break;
    case SecondValueFrom::kDocumentOfVal2:
      message = ReplaceFirst(
          message, "%y",
          Lookup("select Description from Documents where DocumentID = " + Quoted(aVal2)));
      break;
    case SecondValueFrom::kContactOfVal2:
      message = ReplaceFirst(message, "%y", MaskedContactRead(aVal2));
      break;
    case SecondValueFrom::kContactOfAnyVal2:
      if (!aVal2.empty()) message = ReplaceFirst(message, "%y", MaskedContactRead(aVal2));
      break;
  }
  std::string hash;
  switch (shape.hash) {
    case HashFrom::kEmpty:
      break;
    case HashFrom::kID:
      hash = aID;
      break;
    case HashFrom::kHash:
      hash = aHash;
      break;
    case HashFrom::kMailID:
      hash = "MailID: " + aID;
      break;
  }
  const std::string notes = shape.notes_from_ext_text ? aExtText : std::string();
  // The row is written with user_id_ as ContactID and the shape's event type; the id
  // LogDocumentEvent hands back is returned.
  return LogDocumentEvent(aDocID, user_id_, message, shape.event_type, hash, notes);
}

}  // namespace sorrel
