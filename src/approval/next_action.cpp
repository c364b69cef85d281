// The next-step engine: which step of the approval workflow follows a completed one, and
// who the open extended approver is.
//
// A contact of the document counts as present with exactly 17 characters and as empty with
// none; any other length is neither, so a rule that needs one or the other does not apply.
#include <exception>

#include "approval/doc_actions.h"
#include "common/div_utls.h"
#include "common/document_codes.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "common/uni_reg_handler.h"

namespace sorrel {
namespace {

// Each caption is a key that SetStep passes to LngCaptionEntry for the mail caption; without a
// language handler the key itself becomes the caption.
constexpr const char* kCaptionCentralPreApprover = "Notify Central Pre Approver with mail";
constexpr const char* kCaptionApprover = "Notify approver with mail";
constexpr const char* kCaptionNextApprover = "Notify next approver with mail";
constexpr const char* kCaptionApprover2 = "Notify approver 2 with mail";
constexpr const char* kCaptionApprover3 = "Notify approver 3 with mail";
constexpr const char* kCaptionPublisher = "Notify publisher with mail";

// docFunction of an extended approver's row at the level of approver 1.
constexpr int32_t kApprovalFunction = 20;

// An ID that is neither present nor empty fails both tests, so no rule guarded by them calls
// SetStep and FNextAction keeps its earlier value.
bool Present(const std::string& id) { return IsValidID(id); }
bool Empty(const std::string& id) { return id.empty(); }

// Finds an open row (DraftExecutedOn null) of function f for the document, ordered by SortIndex,
// then ID; passed_over is raw SQL placed before the ordering and must begin with " and ".
std::string OpenExtendedApproverQuery(int32_t f, const std::string& document_id,
                                      const std::string& passed_over) {
  std::string sql =
      "select DraftContactID from DocumentFunctions where DraftExecutedOn is null and "
      "docFunction = " +
      std::to_string(f) + " and DocumentID = " + Quoted(document_id);
  return sql + passed_over + " order by SortIndex, ID";
}

}  // namespace

void TDocActions::SetStep(int32_t step, const char* caption) {
  FNextAction = step;
  FMailCaption = FregHandler != nullptr ? FregHandler->LngCaptionEntry(caption, "", true)
                                        : std::string(caption);
}

// The blocks are separate ifs, not else-ifs, and SetStep overwrites, so when several rules fire
// the last one wins; when none fires, step and caption stay as they were.
void TDocActions::SetNextAction(int32_t aAction, int32_t aStatus) {
  if (aAction == kStepSubmitted) {
    if (FCentralPreApprovement == 1) {
      SetStep(kStepCentralPreApprover, kCaptionCentralPreApprover);
    } else {
      SetStep(kStepApprover1, kCaptionApprover);
    }
  }
  // With every ID either present or empty, the first present of approvers 1, 2 and 3 is chosen,
  // and the publisher when all three are empty.
  if (aAction == kStepCentralPreApprover && aStatus == kStatusInCentralPreApproval) {
    if (Present(FIDApprover1)) SetStep(kStepApprover1, kCaptionApprover);
    if (Empty(FIDApprover1) && Present(FIDApprover2)) SetStep(kStepApprover2, kCaptionApprover2);
    if (Empty(FIDApprover1) && Empty(FIDApprover2) && Present(FIDApprover3)) {
      SetStep(kStepApprover3, kCaptionApprover3);
    }
    if (Empty(FIDApprover1) && Empty(FIDApprover2) && Empty(FIDApprover3)) {
      SetStep(kStepPublisher, kCaptionPublisher);
    }
  }
  if ((aAction == kStepApprover1 || aAction == kStepNextExtendedApprover) &&
      aStatus == kStatusInApproval) {
    // Approver 1 starts the search over all open extended approvers; a later round excludes the
    // current user, who has just acted.
    const bool found = aAction == kStepApprover1 ? CheckForExtendedApprover(kApprovalFunction)
                                     : CheckForNextExtendedApprover(kApprovalFunction);
    if (found) SetStep(kStepNextExtendedApprover, kCaptionNextApprover);
    // These read the field: a failed check for the next one leaves the earlier answer.
    if (!FHasExtendedApprovers && Present(FIDApprover2)) SetStep(kStepApprover2, kCaptionApprover2);
    if (!FHasExtendedApprovers && Empty(FIDApprover2) && Present(FIDApprover3)) {
      SetStep(kStepApprover3, kCaptionApprover3);
    }
    if (!FHasExtendedApprovers && Empty(FIDApprover2) && Empty(FIDApprover3)) {
      SetStep(kStepPublisher, kCaptionPublisher);
    }
  }
  // Approver 3 follows only with status kStatusApprovedByApprover1 and a present approver 3; any
  // other status or ID goes straight to the publisher.
  if (aAction == kStepApprover2) {
    if (aStatus == kStatusApprovedByApprover1 && Present(FIDApprover3)) {
      SetStep(kStepApprover3, kCaptionApprover3);
    } else {
      SetStep(kStepPublisher, kCaptionPublisher);
    }
  }
  if (aAction == kStepApprover3) SetStep(kStepPublisher, kCaptionPublisher);
}

// Uses Read with no exception handling of its own, unlike the next-approver check, and stores the
// found ID for the mail to that approver.
bool TDocActions::CheckForExtendedApprover(int32_t f) {
  FHasExtendedApprovers = false;
  FIDExtendedApprover = Read(OpenExtendedApproverQuery(f, FDocumentID, ""));
  FHasExtendedApprovers = IsValidID(FIDExtendedApprover);
  return FHasExtendedApprovers;
}

bool TDocActions::CheckForNextExtendedApprover(int32_t f) {
  try {
    const std::string found = SQLGetString(
        Connection(),
        OpenExtendedApproverQuery(f, FDocumentID, " and DraftContactID <> " + Quoted(FUserID)));
    FIDExtendedApprover = found;
    FHasExtendedApprovers = IsValidID(FIDExtendedApprover);
    return FHasExtendedApprovers;
  } catch (const std::exception& e) {
    // On a failed query the message is queued in slMsg, false is returned, and FIDExtendedApprover
    // and FHasExtendedApprovers keep their earlier values.
    slMsg.push_back(std::string("TDocActions.CheckForNextExtendedApprover: ") + e.what());
    return false;
  }
}

// True only when setGeneral row 1 names a valid CPA group and the current user is listed in it;
// the group ID stays in FCPACCGroup.
bool TDocActions::CheckuserInCPAGroup() {
  FCPACCGroup = Read("select CPACCGroup from setGeneral where ID=1");
  if (!IsValidID(FCPACCGroup)) return false;
  return IsValidID(Read("select contactid from CCGroupToList where GroupID=" +
                        Quoted(FCPACCGroup) + " and ContactID=" + Quoted(FUserID)));
}

}  // namespace sorrel
