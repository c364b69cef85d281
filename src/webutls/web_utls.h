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

#include <string>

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

  // Closes cULX and gives it the new connection string. Never fails: errors go to the log.
  void cULXSetConnection(const std::string& con_string);

  Env& env() const { return env_; }
  const DebugLog& log() const { return log_; }

 private:
  void BindMembers();

  Env& env_;
  DebugLog log_;

 public:
  // Components of the stored design, used by the members under these names.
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

 private:
  Variant FErrMsg;
  std::string FUserID;
  std::string FConString;
  std::string FIP;
  std::string FDocumentID;
};

// Enters "Sorrel.WebUtls" into the object registry. Called by the host at start and by tests.
void RegisterWebUtls();

}  // namespace sorrel
