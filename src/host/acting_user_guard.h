// ActingUserGuard: the StepGuard of one browser-mode request. It makes the authenticated
// caller the acting user of the object and applies the page rules (page_rules.h).
//
//   Begin          writes the caller's contact and address into the object's user and
//                  address properties (those with that role), before the request's first step.
//   each step      a member without a page rule is refused; values naming the acting user
//                  (the role kContact) must name the caller (or be empty: then they are
//                  filled in), else the step is refused; values naming the client's address
//                  (kClientAddress) are replaced; then the inner guard (the databases and
//                  folders) checks the step, then the rule's check runs on the object and
//                  its database.
// So the object's user and address are the caller's whatever the request's steps write, and
// the audit trail records who logged in at the front server.
//
// One request, one thread: not thread-safe; the inner guard must outlive it.
#pragma once

#include <string>

#include "host/caller.h"
#include "host/invoke_request.h"
#include "host/page_rules.h"

namespace sorrel {
class Env;
}

namespace sorrel::host {

class ActingUserGuard : public StepGuard {
 public:
  // REQUIRES: caller.contact_id is set.
  ActingUserGuard(Caller caller, StepGuard& inner, Env& env);

  void Begin(AutomationObject& object) override;
  void CheckOnObject(AutomationObject& object, const Operation& operation, Args& args) override;
  void Check(const std::string& progid, const Operation& operation, const Args& args) override;

 private:
  void Bind(const PageRule& rule, const Operation& operation, Args& args) const;
  void RunCheck(const PageRule& rule, AutomationObject& object, const Operation& operation,
                const Args& args) const;
  void RequireApprovalLevel(const PageRule& rule, AutomationObject& object) const;
  void RequireCheckOut(const PageRule& rule, AutomationObject& object, const Operation& operation,
                       const Args& args) const;
  // The caller's contact for kContact, its address for kClientAddress.
  std::string BoundText(ArgumentRole role) const;

  Caller caller_;
  StepGuard& inner_;
  Env& env_;
};

}  // namespace sorrel::host
