/*
 * Makes the authenticated caller the acting user of a browser-mode request's object and applies
 * the page rules to each step. Begin writes the caller's contact and address into every identity
 * property. CheckOnObject looks up the step's page rule, Bind rewrites the identity arguments to
 * the caller's values, the inner guard checks the bound step, and RunCheck applies the rule's
 * check. Approval checks ask the object's own GetActionApprove and, for approvers 2 and 3, the
 * document's row; check-out checks read the row of the step's document. Any check that fails or
 * cannot run becomes a StepRefused naming the caller's login.
 */
#include "host/acting_user_guard.h"

#include "common/div_utls.h"
#include "common/document_codes.h"
#include "common/sql_quote.h"
#include "db/connection.h"
#include "db/result_set.h"
#include "frame/automation_object.h"
#include "host/guarded_arguments.h"

namespace sorrel::host {
namespace {

// What GetActionApprove answers: the first of its checks that passed.
constexpr int32_t kMayApprove1 = 1;
// These are GetActionApprove's levels; kApprover2 and kApprover3 accept any level from 3 up and
// then decide by the document's row.
constexpr int32_t kMayMultiApprove = 2;
constexpr int32_t kMayApproveNext = 3;  // approver 2 or 3; 4 repeats the same check

// The columns of a document's row that the page rules read.
struct DocumentRow {
  // Stays false, with the other fields at their defaults, when no row has the DocumentID.
  bool found = false;
  int32_t status = 0;
  std::string approver2;
  std::string approver3;
  std::string checked_out_by;
};

// A property read: a property-get of `property` with no arguments.
Variant Read(AutomationObject& object, const char* property) {
  Args none;
  return object.Invoke(property, MemberKind::kPropertyGet, none);
}

DocumentRow ReadDocumentRow(Env& env, const std::string& connection_string, const std::string& document_id) {
  db::Connection cn(env);
  cn.SetConnectionString(connection_string);
  auto rows = cn.OpenQuery(
      "select Status, ULXApprover2ID, ulxPrePublisherID, CheckedOutBy from Documents where DocumentID = " +
          Quoted(document_id), true);
  // A missing document leaves empty approvers and an empty CheckedOutBy, so the check-out holder
  // test reports it as not checked out.
  DocumentRow row;
  if (rows->Eof()) return row;
  row.found = true;
  // A NULL Status reads as 0.
  row.status = rows->Field("Status").IsNull() ? 0 : rows->Field("Status").AsInteger();
  row.approver2 = Trim(rows->Field("ULXApprover2ID").AsText());
  row.approver3 = Trim(rows->Field("ulxPrePublisherID").AsText());
  row.checked_out_by = Trim(rows->Field("CheckedOutBy").AsText());
  return row;
}

// Why the step's approval is not the caller's, or "" when it is.
std::string ApprovalRefusal(PageCheck check, int32_t level, const DocumentRow& row, const std::string& contact) {
  switch (check) {
    case PageCheck::kApprover1:
      return level == kMayApprove1 ? "" : "only approver 1 of a document in approval may approve it now";
    case PageCheck::kExtendedApprover:
      return level == kMayMultiApprove ? "" : "only an open extended approver may approve it now";
    case PageCheck::kApprover2:
      return level >= kMayApproveNext && row.status == kStatusApprovedByApprover1 && row.approver2 == contact
                 ? "" : "only approver 2 may approve it now";
    case PageCheck::kApprover3: {
      // Approver 3's turn comes after approver 2 has approved, or straight after approver 1 when
      // the document has no approver 2.
      const bool turn = row.status == kStatusApprovedByApprover2 || (row.status == kStatusApprovedByApprover1 && row.approver2.empty());
      return level >= kMayApproveNext && turn && row.approver3 == contact ? "" : "only approver 3 may approve it now";
    }
    case PageCheck::kStepApprover:
      // Any positive level, that is any check GetActionApprove passed, allows the rejection.
      return level > 0 ? "" : "only the approver of the document's current step may reject it";
    // Checks with no approval rule here refuse nothing.
    default:
      return "";
  }
}

}  // namespace

ActingUserGuard::ActingUserGuard(Caller caller, StepGuard& inner, Env& env)
    : caller_(std::move(caller)), inner_(inner), env_(env) {}

void ActingUserGuard::Begin(AutomationObject& object) {
  for (const Operation& operation : object.table().operations()) {
    if (operation.kind != MemberKind::kPropertyPut) continue;
    for (const GuardedArgument& identity : IdentityValuesOf(operation)) {
      // One value per identity argument: the caller's contact for kContact and the client address
      // otherwise, written through the property's put.
      Args value{Variant::Text(BoundText(identity.role))};
      try {
        object.Invoke(operation.dispid, MemberKind::kPropertyPut, value);
      } catch (const std::exception& e) {
        throw StepRefused("the caller could not be written into " + operation.name + ": " + e.what());
      }
    }
  }
}

// Bind runs before the inner guard, so that guard sees the caller's values. The inner guard checks
// the step's databases and places before RunCheck opens a database the step names.
void ActingUserGuard::CheckOnObject(AutomationObject& object, const Operation& operation, Args& args) {
  const PageRule* rule = PageRuleOf(object.progid(), operation);
  if (rule == nullptr) {
    throw StepRefused(operation.name + " is not open to browsers: no page rule allows it");
  }
  Bind(*rule, operation, args);
  inner_.CheckOnObject(object, operation, args);
  RunCheck(*rule, object, operation, args);
}

void ActingUserGuard::Check(const std::string& progid, const Operation& operation, const Args& args) {
  // A step checked without an object goes only to the inner guard: no page rule or binding applies
  // to it.
  inner_.Check(progid, operation, args);
}

std::string ActingUserGuard::BoundText(ArgumentRole role) const {
  // Any role other than kContact gets the client address.
  return role == ArgumentRole::kContact ? caller_.contact_id : caller_.client_address;
}

void ActingUserGuard::Bind(const PageRule& rule, const Operation& operation, Args& args) const {
  for (const GuardedArgument& bound : IdentityValuesOf(operation)) {
    if (bound.index >= args.size()) continue;  // a wrong count: Invoke refuses it
    Variant& value = args[bound.index];
    if (bound.role == ArgumentRole::kContact) {
      const std::string given = Trim(value.AsText());
      // An empty value or the caller's own contact passes; any other contact is refused rather
      // than quietly replaced.
      if (!given.empty() && given != caller_.contact_id) {
        throw StepRefused(std::string(rule.member) + " names the user " + given + ", but the caller is " +
                          caller_.login + " (" + caller_.contact_id + ")");
      }
    }
    // Every identity value is overwritten, so even a matching contact is stored trimmed, and a
    // client address the request sent is discarded.
    value = Variant::Text(BoundText(bound.role));
  }
}

void ActingUserGuard::RunCheck(const PageRule& rule, AutomationObject& object, const Operation& operation,
                               const Args& args) const {
  try {
    switch (rule.check) {
      case PageCheck::kNone: return;
      case PageCheck::kCheckOutHolder:
      case PageCheck::kNotCheckedOutByOther: RequireCheckOut(rule, object, operation, args); return;
      default: RequireApprovalLevel(rule, object); return;
    }
  } catch (const StepRefused&) {
    throw;
  } catch (const std::exception& e) {
    throw StepRefused(std::string(rule.member) + ": whether " + caller_.login +
                      " may do this could not be checked: " + e.what());
  }
}

void ActingUserGuard::RequireApprovalLevel(const PageRule& rule, AutomationObject& object) const {
  // The question the pages asked before showing an approval button, asked of the same object:
  // its userid is the caller's, its DocumentID and connection the request's.
  Args none;
  const int32_t level = object.Invoke("GetActionApprove", MemberKind::kMethod, none).AsInt32();
  DocumentRow row;
  // Only approvers 2 and 3 need the row; the other approval checks decide on the level alone.
  if (rule.check == PageCheck::kApprover2 || rule.check == PageCheck::kApprover3) {
    row = ReadDocumentRow(env_, Read(object, "ConStr").AsText(), Read(object, "DocumentID").AsText());
  }
  const std::string refusal = ApprovalRefusal(rule.check, level, row, caller_.contact_id);
  if (!refusal.empty()) {
    throw StepRefused(std::string(rule.member) + " refused for " + caller_.login + ": " + refusal);
  }
}

void ActingUserGuard::RequireCheckOut(const PageRule& rule, AutomationObject& object, const Operation& operation,
                                      const Args& args) const {
  // The step's own connection and document, or else the object's.
  const auto text = [&](ArgumentRole role, const char* property) {
    const int index = PositionOfRole(operation, role);
    // The step's own argument with that role wins when present, so a step naming another document
    // or connection is checked against that one rather than the object's.
    return index >= 0 && size_t(index) < args.size() ? args[index].AsText() : Read(object, property).AsText();
  };
  const std::string document = text(ArgumentRole::kDocument, "DocumentID");
  const DocumentRow row = ReadDocumentRow(env_, text(ArgumentRole::kDatabase, "ConStr"), document);
  // Check-in requires the caller to hold the check-out; an empty CheckedOutBy gets its own
  // message.
  if (rule.check == PageCheck::kCheckOutHolder && row.checked_out_by != caller_.contact_id) {
    throw StepRefused(std::string(rule.member) + " refused for " + caller_.login + ": " +
                      (row.checked_out_by.empty() ? "the document " + document + " is not checked out"
                                                  : "only the user who checked the document out may check it in"));
  }
  // A free document or the caller's own check-out passes here; only another user's check-out is
  // refused.
  if (rule.check == PageCheck::kNotCheckedOutByOther && !row.checked_out_by.empty() &&
      row.checked_out_by != caller_.contact_id) {
    throw StepRefused(std::string(rule.member) + " refused for " + caller_.login +
                      ": another user has checked the document out");
  }
}

}  // namespace sorrel::host
