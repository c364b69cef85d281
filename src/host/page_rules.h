// PageRules: what a browser may ask of the objects when `serve` faces browsers.
//
// In the setting the objects were made for, a page on the web server stood between the
// browser and each member: it wrote the user and the address from its own session, and it
// asked the workflow before offering a button. In browser mode no page stands there, so this
// table says, for every member of both interfaces, which check must pass before the member
// runs. The values naming the acting user or the client's address, which serve writes
// itself, and the connection and document of a check are those the dispatch tables give
// that role (see ActingUserGuard and guarded_arguments.h).
// A member without a row is refused in browser mode: a member is opened to browsers only
// by writing its rule here.
//
// Pure data; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "frame/dispatch_table.h"

namespace sorrel::host {

enum class PageCheck {
  kNone,
  kApprover1,            // GetActionApprove answers 1: approver 1 of a document in approval
  kExtendedApprover,     // GetActionApprove answers 2: an open extended approver
  kApprover2,            // GetActionApprove answers 3, status 400 and the user is approver 2
  kApprover3,            // GetActionApprove answers 3 and the user is approver 3
  kStepApprover,         // GetActionApprove answers above 0: whoever may approve now may reject
  kCheckOutHolder,       // the user holds the document's check-out (Documents.CheckedOutBy)
  kNotCheckedOutByOther, // nobody else holds the check-out: every browser shares one workstation
};

struct PageRule {
  const char* progid;
  const char* member;
  MemberKind kind;
  PageCheck check = PageCheck::kNone;
};

const std::vector<PageRule>& PageRules();

// The rule of `operation` of the object with that ProgID, or null when browsers may not
// use it.
const PageRule* PageRuleOf(const std::string& progid, const Operation& operation);

}  // namespace sorrel::host
