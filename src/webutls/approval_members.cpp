// The approval members of the WebUtls object: shells around the approval engine
// (TDocActions) that check the page's identifiers, hand the engine the connection and the
// document, run one workflow path and turn an error into the answer the pages expect:
// the engine's messages, "/" and the error's message.
//
// The error labels are shared as the pages' logs have always shown them: docApprove,
// docMultiApprove and docApprove2 log under "getNextAction: ", docFunctions under the label
// of docApprove3.
#include <exception>
#include <string>
#include <vector>

#include "common/document_codes.h"
#include "common/sql_tools.h"
#include "db/value.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

constexpr const char* kNextActionLabel = "getNextAction: ";
constexpr const char* kApprove3Label = "TWebUtls.docApprove3: ";
constexpr const char* kRejectLabel = "docReject: ";

// The web-tools checks of GetActionApprove, in order; the fourth repeats the third.
constexpr int32_t kActionChecks[] = {kWebToolsMayApprove1, kWebToolsMayMultiApprove,
                                     kWebToolsMayApproveNext, kWebToolsMayApproveNext};

// The answer of getNextAction and of every approval path when CheckIDs fails; docFunctions answers
// an empty text instead.
Variant NotChecked() { return Variant::Int32(-1); }

// Ends each engine message with CRLF, so messages {"a", "b"} and error "x" make the error answer
// "a\r\nb\r\n/x"; with no messages the answer is just "/x".
std::string MessagesText(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& line : messages) text += line + "\r\n";
  return text;
}

// Narrows the page's three mail flags to 8-bit integers and takes the mail text as it is, for the
// engine's path methods.
MailRequest MailRequestOf(const Variant& WithMail, const Variant& MailWithAttachment,
                          const Variant& MailWithNotify, const Variant& MailText) {
  MailRequest mail;
  mail.WithMail = WithMail.AsInt8();
  mail.MailWithAttachment = MailWithAttachment.AsInt8();
  mail.MailWithNotify = MailWithNotify.AsInt8();
  mail.MailText = MailText.AsText();
  return mail;
}

}  // namespace

// A failed CheckIDs returns failed_check at once: steps never run and nothing is logged. Only
// std::exception is caught; the answer then joins the engine's current messages and the error text
// around "/", after logging label plus the text.
Variant TWebUtls::ApprovalShell(const Variant& failed_check, const char* label,
                                const std::function<Variant()>& steps) {
  if (!CheckIDs()) return failed_check;
  try {
    return steps();
  } catch (const std::exception& e) {
    log_.Write(label + std::string(e.what()));
    return Variant::Text(MessagesText(FDocActions->dsMsg()) + "/" + e.what());
  }
}

// Points the engine at cULX and then initializes it with the page's document, user and IP; every
// path and docFunctions run this first so the engine works on the current connection and
// identifiers.
void TWebUtls::StartApproval() {
  log_.Write("Approve: " + FDocumentID);
  FDocActions->Setcn(cULX);
  FDocActions->Init(&rh, FDocumentID, FUserID, FIP);
}

Variant TWebUtls::getNextAction(const Variant& docAction, Variant& StatusNext, Variant& MailNext,
                                Variant& MailCaptionNext) {
  return ApprovalShell(NotChecked(), kNextActionLabel, [&] {
    const int32_t action = docAction.AsInt32();
    log_.Write("getNextAction: " + std::to_string(action));
    // Works on the connection the last ConStr handed over.
    TDocActions& actions = *FDocActions;
    actions.Init(&rh, FDocumentID, FUserID, FIP);
    // Derives the next action from the page's action and the engine's current status; the
    // out-parameters and the answer all read NextAction after this call.
    actions.SetNextAction(action, actions.Status());
    StatusNext = Variant::Int32(actions.NextAction());
    MailNext = Variant::Text(actions.GetMailToFromStatusNext(actions.NextAction()));
    MailCaptionNext = Variant::Text(actions.MailCaption());
    return Variant::Int32(actions.NextAction());
  });
}

// path is a TDocActions member-function pointer, called on the engine with the mail request built
// from the page's variants; its int32 result becomes the answer.
Variant TWebUtls::RunApprovalPath(const char* label, ApprovalPath path, const Variant& WithMail,
                                  const Variant& MailWithAttachment, const Variant& MailWithNotify,
                                  const Variant& MailText) {
  return ApprovalShell(NotChecked(), label, [&] {
    StartApproval();
    const MailRequest mail = MailRequestOf(WithMail, MailWithAttachment, MailWithNotify, MailText);
    return Variant::Int32(((*FDocActions).*path)(mail));
  });
}

Variant TWebUtls::docApprove(const Variant& WithMail, const Variant& MailWithAttachment,
                             const Variant& MailWithNotify, const Variant& MailText) {
  return RunApprovalPath(kNextActionLabel, &TDocActions::RunApprove, WithMail, MailWithAttachment,
                         MailWithNotify, MailText);
}

Variant TWebUtls::docMultiApprove(const Variant& WithMail, const Variant& MailWithAttachment,
                                  const Variant& MailWithNotify, const Variant& MailText) {
  return RunApprovalPath(kNextActionLabel, &TDocActions::RunMultiApprove, WithMail,
                         MailWithAttachment, MailWithNotify, MailText);
}

Variant TWebUtls::docApprove2(const Variant& WithMail, const Variant& MailWithAttachment,
                              const Variant& MailWithNotify, const Variant& MailText) {
  return RunApprovalPath(kNextActionLabel, &TDocActions::RunApprove2, WithMail,
                         MailWithAttachment, MailWithNotify, MailText);
}

Variant TWebUtls::docApprove3(const Variant& WithMail, const Variant& MailWithAttachment,
                              const Variant& MailWithNotify, const Variant& MailText) {
  return RunApprovalPath(kApprove3Label, &TDocActions::RunApprove3, WithMail, MailWithAttachment,
                         MailWithNotify, MailText);
}

Variant TWebUtls::docReject(const Variant& WithMail, const Variant& MailWithAttachment,
                            const Variant& MailWithNotify, const Variant& MailText) {
  return RunApprovalPath(kRejectLabel, &TDocActions::RunReject, WithMail, MailWithAttachment,
                         MailWithNotify, MailText);
}

Variant TWebUtls::docFunctions() {
  return ApprovalShell(Variant::Text(""), kApprove3Label, [&] {
    StartApproval();
    return Variant::Text(FDocActions->DocFunctions());
  });
}

// Reuses the one spWebTools object, so each call overwrites the previous parameters; a return
// value above zero counts as a pass, and zero or negative as a fail.
bool TWebUtls::WebToolsCheck(int32_t action) {
  spWebTools.SetParam("@action", db::Value::Integer(action));
  spWebTools.SetParam("@id", db::Value::Text(FDocumentID));
  spWebTools.SetParam("@contactid", db::Value::Text(FUserID));
  spWebTools.Execute();
  return spWebTools.ReturnValue() > 0;
}

Variant TWebUtls::GetActionApprove() {
  // Closes any result spWebTools still holds from an earlier call before the checks run.
  DataSetClose(spWebTools);
  int32_t result = 0;
  // Stops at the first check that passes and answers its 1-based position, so 0 means none passed.
  // For example, if check 1 fails and check 2 passes, the answer is 2 and checks 3 and 4 never
  // run.
  for (int32_t check = 0; check < 4 && result == 0; ++check) {
    if (WebToolsCheck(kActionChecks[check])) result = check + 1;
  }
  return Variant::Int32(result);
}

}  // namespace sorrel
