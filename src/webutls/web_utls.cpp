/*
 * Builds the WebUtls automation object: each stored-procedure component comes from its entry in
 * the stored design, on the object's own connection cULX, and connection messages go to the debug
 * log. A new connection string closes cULX, sets the string and hands cULX again to the approval
 * object. RegisterWebUtls enters the object's factory into the registry.
 */
#include "webutls/web_utls.h"

#include <memory>

#include "common/connection_string_mask.h"
#include "frame/dispatch_table.h"
#include "frame/env.h"
#include "frame/object_registry.h"
#include "webutls/web_utls_design.h"

namespace sorrel {
namespace {

// Throws for a component name missing from the design, and the constructor lets that error
// through.
db::StoredProc Designed(db::Connection& connection, std::string_view component) {
  const ProcedureDesign& design = WebUtlsProcedureDesign(component);
  return db::StoredProc(connection, design.procedure, design.params, design.declared_columns);
}

std::unique_ptr<AutomationObject> CreateWebUtls(Env& env) {
  return std::make_unique<TWebUtls>(env);
}

}  // namespace

// The procedures can be built on cULX here because cULX is declared before them in the class and
// so is constructed first.
TWebUtls::TWebUtls(Env& env)
    : AutomationObject(WebUtlsInterface()),
      env_(env),
      log_(env, kWebUtlsLogName),
      cULX(env),
      rh(env),
      spDocView(Designed(cULX, "spDocView")),
      spHistoryFile(Designed(cULX, "spHistoryFile")),
      spPDFView(Designed(cULX, "spPDFView")),
      spDocDraftView(Designed(cULX, "spDocDraftView")),
      spDocEdit(Designed(cULX, "spDocEdit")),
      spDocCheckIn(Designed(cULX, "spDocCheckIn")),
      spDocImport(Designed(cULX, "spDocImport")),
      spEventLog(Designed(cULX, "spEventLog")),
      spDocumentComment(Designed(cULX, "spDocumentComment")),
      spServerCreateMail(Designed(cULX, "spServerCreateMail")),
      spMailAddys(Designed(cULX, "spMailAddys")),
      spGetThumb(Designed(cULX, "spGetThumb")),
      spWebTools(Designed(cULX, "spWebTools")),
      FErrMsg(Variant::Text("")) {
  cULX.SetMessageSink([this](const std::string& text) { log_.Write(text); });
  // The creation handler: the approval object; it gets cULX with the first connection string.
  FDocActions = std::make_unique<TDocActions>(env);
  // Binding follows the creation of FDocActions because the bound ConStr setter reaches
  // cULXSetConnection, which dereferences it.
  BindMembers();
}

// The destruction handler releases the approval object before the connection it borrows.
TWebUtls::~TWebUtls() { FDocActions.reset(); }

void TWebUtls::SetConStr(const Variant& value) {
  FConString = value.AsText();
  cULXSetConnection(FConString);
}

void TWebUtls::cULXSetConnection(const std::string& con_string) {
  try {
    if (cULX.Connected()) cULX.Close();
    cULX.SetConnectionString(con_string);
  } catch (const std::exception& e) {
    // The message may quote the connection string.
    log_.Write("cULXSetConnection: " + MaskConnectionPasswords(e.what()));
  }
  // Runs even when setting the string failed, so the approval object always holds this same
  // connection.
  FDocActions->Setcn(cULX);
}

void RegisterWebUtls() { ObjectRegistry::Instance().Register(WebUtlsInterface(), &CreateWebUtls); }

}  // namespace sorrel
