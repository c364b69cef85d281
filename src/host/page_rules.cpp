#include "host/page_rules.h"

#include "frame/ascii_case.h"

namespace sorrel::host {
namespace {

constexpr const char* kWebUtls = "Sorrel.WebUtls";
constexpr const char* kDm = "UlxQuizbox.dm";

PageRule Rule(const char* progid, const char* member, MemberKind kind, PageCheck check = PageCheck::kNone) {
  return {progid, member, kind, check};
}

}  // namespace

const std::vector<PageRule>& PageRules() {
  using enum PageCheck;
  constexpr MemberKind kCall = MemberKind::kMethod;
  constexpr MemberKind kGet = MemberKind::kPropertyGet;
  constexpr MemberKind kPut = MemberKind::kPropertyPut;
  static const std::vector<PageRule> rules = {
      // WebUtls: the session's values (userid and ip are written by serve).
      Rule(kWebUtls, "userid", kPut),
      Rule(kWebUtls, "userid", kGet),
      Rule(kWebUtls, "ip", kPut),
      Rule(kWebUtls, "ConStr", kPut),
      Rule(kWebUtls, "ConStr", kGet),
      Rule(kWebUtls, "DocumentID", kPut),
      Rule(kWebUtls, "DocumentID", kGet),
      Rule(kWebUtls, "ErrMsg", kPut),
      Rule(kWebUtls, "ErrMsg", kGet),
      Rule(kWebUtls, "rhLngFile", kPut),
      Rule(kWebUtls, "rhLngFile", kGet),
      Rule(kWebUtls, "Lng", kCall),
      Rule(kWebUtls, "Info", kCall),
      Rule(kWebUtls, "DecryptString", kCall),
      Rule(kWebUtls, "EnryptString", kCall),
      // Reading a document: the view events carry the object's userid and ip.
      Rule(kWebUtls, "GetDoc", kCall),
      Rule(kWebUtls, "GetDraft", kCall),
      Rule(kWebUtls, "GetPDF", kCall),
      Rule(kWebUtls, "GetHistory", kCall),
      Rule(kWebUtls, "GetThumbnail", kCall),
      // Check-out, check-in, upload.
      Rule(kWebUtls, "checkout", kCall, kNotCheckedOutByOther),
      Rule(kWebUtls, "checkin", kCall, kCheckOutHolder),
      Rule(kWebUtls, "ULXUploadDraft", kCall),
      // The workflow: asking is free, acting needs the step.
      Rule(kWebUtls, "getNextAction", kCall),
      Rule(kWebUtls, "GetActionApprove", kCall),
      Rule(kWebUtls, "docFunctions", kCall),
      Rule(kWebUtls, "docApprove", kCall, kApprover1),
      Rule(kWebUtls, "docMultiApprove", kCall, kExtendedApprover),
      Rule(kWebUtls, "docApprove2", kCall, kApprover2),
      Rule(kWebUtls, "docApprove3", kCall, kApprover3),
      Rule(kWebUtls, "docReject", kCall, kStepApprover),
      // FileProperties is not here: no page of a browser needs the hash of a server file.

      // dm: the test is always the acting user's own run.
      Rule(kDm, "UserID", kPut),
      Rule(kDm, "UserID", kGet),
      Rule(kDm, "IP", kPut),
      Rule(kDm, "IP", kGet),
      Rule(kDm, "ConStr", kPut),
      Rule(kDm, "ConStr", kGet),
      Rule(kDm, "DocumentID", kPut),
      Rule(kDm, "TestID", kPut),
      Rule(kDm, "TestID17", kPut),
      Rule(kDm, "TestID17", kGet),
      Rule(kDm, "SumFragen", kGet),
      Rule(kDm, "SumKorrekt", kGet),
      Rule(kDm, "TestPassed", kGet),
      Rule(kDm, "TestQuota", kGet),
      Rule(kDm, "TestNotes", kGet),
      Rule(kDm, "TestFinished", kGet),
      Rule(kDm, "TestStart", kGet),
      Rule(kDm, "TestEnd", kGet),
      Rule(kDm, "ValidTo", kGet),
      Rule(kDm, "QuestionCurrent", kGet),
      Rule(kDm, "TestResult", kCall),
      Rule(kDm, "TestPerform", kCall),
      Rule(kDm, "QuestionSave", kCall),
      // zuka is not here: it stores a result outside the question-by-question run, and no
      // page of the test calls it.
  };
  return rules;
}

const PageRule* PageRuleOf(const std::string& progid, const Operation& operation) {
  for (const PageRule& rule : PageRules()) {
    if (rule.kind == operation.kind && EqualsIgnoringCase(rule.progid, progid) &&
        EqualsIgnoringCase(rule.member, operation.name)) {
      return &rule;
    }
  }
  return nullptr;
}

}  // namespace sorrel::host
