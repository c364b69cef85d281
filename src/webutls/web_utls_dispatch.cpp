// The members of IWebUtls bound to TWebUtls.
//
// To add a member: write it as a TWebUtls method in the file of its area and bind it here
// under its name as the interface table spells it. Arguments arrive in the table's order;
// by-reference and in-and-out arguments are the caller's variants (write the in-and-out
// ones to hand values back); 8-bit arguments arrive already coerced to Variant::Int8.
//
// Not built yet, answered by the frame with E_NOTIMPL naming the member: getNextAction,
// GetDoc, GetHistory, GetPDF, ULXUploadDraft, GetThumbnail, FileProperties, GetDraft,
// checkout, checkin, docApprove, docReject, docMultiApprove, docApprove2,
// docApprove3, GetActionApprove, docFunctions.

#include "webutls/web_utls.h"

#include "webutls/cipher_members.h"

namespace sorrel {

void TWebUtls::BindMembers() {
  BindGet("userid", [this] { return GetUserID(); });
  BindPut("userid", [this](const Variant& v) { SetUserID(v); });
  BindGet("ConStr", [this] { return GetConStr(); });
  BindPut("ConStr", [this](const Variant& v) { SetConStr(v); });
  BindGet("DocumentID", [this] { return GetDocumentID(); });
  BindPut("DocumentID", [this](const Variant& v) { SetDocumentID(v); });
  BindGet("ErrMsg", [this] { return GetErrMsg(); });
  BindPut("ErrMsg", [this](const Variant& v) { SetErrMsg(v); });
  BindPut("ip", [this](const Variant& v) { SetIP(v); });

  BindMethod("Info", [this](Args& a) { return Info(a[0]); });
  BindMethod("DecryptString", [this](Args& a) { return DecryptStringMember(log(), a[0]); });
  BindMethod("EnryptString", [this](Args& a) { return EnryptStringMember(log(), a[0]); });

  BindGet("rhLngFile", [this] { return GetrhLngFile(); });
  BindPut("rhLngFile", [this](const Variant& v) { SetrhLngFile(v); });
  BindMethod("Lng", [this](Args& a) { return Lng(a[0], a[1], a[2]); });
}

}  // namespace sorrel
