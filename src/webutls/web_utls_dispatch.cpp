// The members of IWebUtls bound to TWebUtls.
//
// To add a member: write it as a TWebUtls method in the file of its area and bind it here
// under its name as the interface table spells it. Arguments arrive in the table's order;
// by-reference and in-and-out arguments are the caller's variants (write the in-and-out
// ones to hand values back); 8-bit arguments arrive already coerced to Variant::Int8.
//
// Every member of the interface is bound here.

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

  BindMethod("GetDoc", [this](Args& a) { return GetDoc(a[0], a[1]); });
  BindMethod("GetDraft", [this](Args& a) { return GetDraft(a[0], a[1]); });
  BindMethod("GetPDF", [this](Args& a) { return GetPDF(a[0]); });
  BindMethod("GetHistory", [this](Args& a) { return GetHistory(a[0], a[1]); });

  BindMethod("checkout", [this](Args& a) {
    return checkout(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  });
  BindMethod("checkin", [this](Args& a) {
    return Variant::Int32(checkin(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
  });
  BindMethod("ULXUploadDraft", [this](Args& a) {
    return Variant::Int32(ULXUploadDraft(a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
  });
  BindMethod("FileProperties", [this](Args& a) {
    return Variant::Int32(FileProperties(a[0], a[1], a[2], a[3], a[4], a[5]));
  });

  BindMethod("getNextAction", [this](Args& a) { return getNextAction(a[0], a[1], a[2], a[3]); });
  BindMethod("docApprove", [this](Args& a) { return docApprove(a[0], a[1], a[2], a[3]); });
  BindMethod("docReject", [this](Args& a) { return docReject(a[0], a[1], a[2], a[3]); });
  BindMethod("docMultiApprove",
             [this](Args& a) { return docMultiApprove(a[0], a[1], a[2], a[3]); });
  BindMethod("docApprove2", [this](Args& a) { return docApprove2(a[0], a[1], a[2], a[3]); });
  BindMethod("docApprove3", [this](Args& a) { return docApprove3(a[0], a[1], a[2], a[3]); });
  BindMethod("GetActionApprove", [this](Args&) { return GetActionApprove(); });
  BindMethod("docFunctions", [this](Args&) { return docFunctions(); });

  BindMethod("GetThumbnail", [this](Args& a) {
    return GetThumbnail(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  });
}

}  // namespace sorrel
