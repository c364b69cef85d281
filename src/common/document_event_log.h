// DocumentEventLog: writes document events (rows of "DocumentEvents") for both deliverables.
//
// AddActionToLog turns an action number and up to six texts into one event: the action's
// message in the configured language ("EventMessages", column "ger" when SetGeneral's language
// is exactly "ger", else "msg"), "%x" filled with the acting user's display name and, for the
// actions that use it, "%y" with a second value. Workflow actions (those that carry a next
// step) go through the procedure "uspEventLog;1", every other action through an INSERT of
// its own on a short-lived connection.
//
// The log does not own its connection, user or client text: its owner sets them (the test
// engine as TulxTools, the approval engine with its connection, FUserID and FIP). No
// operation passes a database error on: lookups read empty, the insert and the procedure
// swallow their failures, writing an event that was lost to the owner's debug log (the
// connection's message sink). One log belongs to one owner and is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace sorrel {

class Env;

namespace db {
class Connection;
}

class DocumentEventLog {
 public:
  explicit DocumentEventLog(Env& env);

  // The connection for look-ups and the procedure; not owned. Without one every look-up
  // reads empty and nothing is written.
  db::Connection* cn() const { return cn_; }
  void Setcn(db::Connection* connection) { cn_ = connection; }
  // The caller's client text, written into every event's SessionAndUser column.
  const std::string& SessionAndUser() const { return session_and_user_; }
  void SetSessionAndUser(std::string text) { session_and_user_ = std::move(text); }
  // The acting user: ContactID of every event AddActionToLog writes, and the name for "%x".
  const std::string& UserID() const { return user_id_; }
  void SetUserID(std::string user_id) { user_id_ = std::move(user_id); }

  // Writes the event of one action. Returns the new event's identifier (insert path), the
  // document's newest event identifier (procedure path with NextAction <= 0), or "" (procedure
  // path with NextAction > 0).
  std::string AddActionToLog(int32_t aAction, const std::string& aDocID, const std::string& aID,
                             const std::string& aVal2, const std::string& aExtText,
                             const std::string& aHash, int32_t NextAction,
                             const std::string& IDExtendedApprover);

  // Inserts one event row on a new connection made from cn's connection string. Returns the
  // new identifier, also when the insert failed.
  std::string LogDocumentEvent(const std::string& aDocID, const std::string& aContactID,
                               const std::string& aMsg, int32_t aEventType, const std::string& hash,
                               const std::string& ExtText);

  // Records an event through "uspEventLog;1" after a pause of 100 ms. Returns the greatest
  // EventID of the document afterwards ("" when it has none).
  std::string LogDocumentEventWithTask(const std::string& aDocID, const std::string& aContactID,
                                       const std::string& aMsg, int32_t aEventType,
                                       const std::string& hash, const std::string& ExtText,
                                       int32_t NextAction, const std::string& IDExtendedApprover);

  // The contact's display name in the configured contact mask; "" when there is none.
  std::string MaskedContactRead(const std::string& contactid);

 private:
  // SQLGetString on cn; "" without a connection.
  std::string Lookup(const std::string& sql);
  // The message of an event type in the configured language.
  std::string MessageOf(int32_t event_type);
  std::string LogWorkflowAction(int32_t aAction, const std::string& aDocID,
                                const std::string& aVal2, const std::string& aExtText,
                                const std::string& aHash, int32_t NextAction,
                                const std::string& IDExtendedApprover);

  Env& env_;
  db::Connection* cn_ = nullptr;
  std::string session_and_user_;
  std::string user_id_;
};

// The name the test engine knows the event log by.
using TulxTools = DocumentEventLog;

}  // namespace sorrel
