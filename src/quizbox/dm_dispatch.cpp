// The members of Idm bound to Tdm.
//
// Arguments arrive in the table's order; TestPerform's five arguments are the caller's
// variants (what it writes there reaches the caller). zuka's 32-bit argument arrives already
// coerced; results of the 32-bit properties are coerced by the frame.

#include "quizbox/dm.h"

namespace sorrel {

void Tdm::BindMembers() {
  BindMethod("zuka", [this](Args&) { return zuka(); });
  BindGet("ConStr", [this] { return Variant::Text(FConStr); });
  BindPut("ConStr", [this](const Variant& v) { SetConStr(v); });
  BindGet("IP", [this] { return Variant::Text(FSessionAndUser); });
  BindPut("IP", [this](const Variant& v) { SetIP(v); });
  BindGet("UserID", [this] { return Variant::Text(FUserID); });
  BindPut("UserID", [this](const Variant& v) { FUserID = v.AsText(); });
  BindPut("DocumentID", [this](const Variant& v) { FDocumentID = v.AsText(); });
  BindPut("TestID", [this](const Variant& v) { SetTestID(v); });
  BindGet("TestID17", [this] { return Variant::Text(quizbox_->TestID17()); });
  BindPut("TestID17", [this](const Variant& v) { FTestID17 = v.AsText(); });

  BindGet("SumFragen", [this] { return Variant::Int32(quizbox_->tpSumFragen()); });
  BindGet("SumKorrekt", [this] { return Variant::Int32(quizbox_->tpSumKorrekt()); });
  BindGet("TestPassed", [this] { return Variant::Text(quizbox_->tpPassed()); });
  BindGet("TestQuota", [this] { return Variant::Int32(quizbox_->tpQuota()); });
  BindGet("TestNotes", [this] { return Variant::Text(quizbox_->tpNotes()); });
  BindGet("TestFinished", [this] { return Variant::Int32(quizbox_->tpFinished()); });
  BindGet("TestStart", [this] { return Variant::Text(TestDateText(quizbox_->tpTestStart())); });
  BindGet("TestEnd", [this] { return Variant::Text(TestDateText(quizbox_->tpTestEnd())); });
  BindGet("ValidTo", [this] { return Variant::Text(TestDateText(quizbox_->tpValidTo())); });
  BindGet("QuestionCurrent", [this] { return Variant::Int32(quizbox_->QuestionCurrent()); });

  BindMethod("TestResult", [this](Args&) { return TestResult(); });
  BindMethod("TestPerform", [this](Args& a) { return TestPerform(a); });
  BindMethod("QuestionSave", [this](Args& a) { return QuestionSave(a[0], a[1]); });
}

}  // namespace sorrel
