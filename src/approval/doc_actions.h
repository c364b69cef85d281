// TDocActions: the approval workflow engine of the WebUtls object.
//
// It loads the approval state of one document (status, description, code, the contacts of
// each approval step) and is what the approval members and the document retrieval work on.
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

#include "common/server_settings.h"

namespace sorrel {

class TUniRegHandler;
namespace db {
class Connection;
}

class TDocActions {
 public:
  TDocActions();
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

 private:
  // Loads the document's row; without a row nothing changes. Throws when the select fails.
  void ReadDocument();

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
