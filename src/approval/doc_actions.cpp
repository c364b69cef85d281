/*
 * Wires the approval engine to its database. Setcn shares one borrowed connection with the
 * settings reader. Init stores the document, user, IP and handler, then loads the document's row.
 * Tools hands the event log the current connection and identity on each use. Connection throws
 * when none is set, while Read answers "", so lookups fail soft and statements fail loud.
 */
#include "approval/doc_actions.h"

#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "db/connection.h"
#include "frame/error.h"

namespace sorrel {

TDocActions::TDocActions(Env& env) : env_(env), FTools(env) {}

TDocActions::~TDocActions() = default;

void TDocActions::Setcn(db::Connection* connection) {
  Fcn = connection;
  FServSet.Setcn(connection);
}

void TDocActions::Init(TUniRegHandler* rh, const std::string& DocumentID,
                       const std::string& UserID, const std::string& IP) {
  FregHandler = rh;
  FDocumentID = DocumentID;
  FUserID = UserID;
  FIP = IP;
  ReadDocument();
}

void TDocActions::ReadDocument() {
  auto query = Connection().OpenQuery(
      "select * from documents where documentID = " + Quoted(FDocumentID), true);
  // Without a row every loaded field keeps its earlier value, even one from a previous document.
  if (query->Eof()) return;
  FStatus = query->Field("Status").AsInteger();
  FIDCreator = query->Field("ULXCreatorID").AsText();
  FIDApprover1 = query->Field("ULXApproverID").AsText();
  FIDApprover2 = query->Field("ULXApprover2ID").AsText();
  FIDApprover3 = query->Field("ulxPrePublisherID").AsText();
  FIDPublisher = query->Field("ULXPublisherID").AsText();
  FDescripion = query->Field("Description").AsText();
  FExtension = query->Field("Extension").AsText();
  FDocumentcode = query->Field("Documentcode").AsText();
}

db::Connection& TDocActions::Connection() const {
  if (Fcn == nullptr) throw DatabaseError("TDocActions: no connection");
  return *Fcn;
}

std::string TDocActions::Read(const std::string& sql) const {
  return Fcn != nullptr ? SQLGetString(*Fcn, sql) : std::string();
}

DocumentEventLog& TDocActions::Tools() {
  FTools.Setcn(Fcn);
  FTools.SetUserID(FUserID);
  FTools.SetSessionAndUser(FIP);
  return FTools;
}

}  // namespace sorrel
