// IWebUtls: the dispatch interface of the WebUtls object, in the order of its operations.

#include "frame/dispatch_table.h"

namespace sorrel {
namespace {

// The approval members share one parameter list.
std::vector<ParamSpec> ApprovalParams() {
  // The three mail flags are 8-bit integers; MailText is passed with ByValue's default type.
  constexpr ValueType kInt8 = ValueType::kInt8;
  // A new vector is built on each call, so each of the five approval methods gets its own copy of
  // the list.
  return {ByValue("WithMail", kInt8), ByValue("MailWithAttachment", kInt8),
          ByValue("MailWithNotify", kInt8), ByValue("MailText")};
}

// Builds the member table afresh on each call; WebUtlsInterface calls it only once.
std::vector<MemberRow> Rows() {
  // kReadWrite is a local shorthand; kDatabase, kFolder, kContact and the other roles come from
  // ArgumentRole through the using-enum declaration below. Every property is read-write except ip,
  // which is write-only.
  constexpr MemberAccess kReadWrite = MemberAccess::kReadWrite;
  using enum ArgumentRole;
  // Each row carries its own dispatch id, 1 to 12 and then 301 to 315 with properties and methods
  // mixed, so an id never depends on a row's position. GetActionApprove and docFunctions take no
  // arguments.
  return {
      MethodRow(1, "getNextAction",
             {ByValue("docAction"), InOut("StatusNext"), InOut("MailNext"), InOut("MailCaptionNext")}),
      MethodRow(2, "GetDoc", {ByRef("docpath", kFolderPrefix), ByRef("doctype")}),
      MethodRow(3, "DecryptString", {ByRef("str")}),
      MethodRow(4, "EnryptString", {ByRef("str")}),
      MethodRow(5, "GetHistory", {ByRef("docpath", kFolder), ByRef("eventid")}),
      MethodRow(6, "GetPDF", {ByRef("docpath", kFolderPrefix)}),
      MethodRow(7, "ULXUploadDraft",
             {ByRef("cn", kDatabase), ByRef("filename", kFile), ByRef("userid", kContact), InOut("folderid"),
              ByRef("ip", kClientAddress), ByRef("msg"), ByRef("docname")}),
      MethodRow(8, "GetThumbnail",
             {ByRef("conn", kDatabase), ByRef("docpath", kFolder), ByRef("docid", kDocument), ByRef("doctype"),
              ByRef("contactid", kContact), ByRef("ip", kClientAddress), ByRef("debug")}),
      MethodRow(9, "FileProperties",
             {ByRef("filename", kFile), InOut("extension"), InOut("size"), InOut("hash"), InOut("path"),
              InOut("msg")}),
      MethodRow(10, "GetDraft", {ByRef("docpath", kFolderPrefix), ByRef("doctype")}),
      MethodRow(11, "checkout",
             {ByRef("conn", kDatabase), ByRef("docpath", kFolderPrefix), ByRef("docid", kDocument),
              ByRef("doctype"), ByRef("contactid", kContact), ByRef("ip", kClientAddress), ByRef("debug"),
              InOut("error")}),
      MethodRow(12, "checkin",
             {ByRef("conn", kDatabase), ByRef("docid", kDocument), ByRef("filename", kFile),
              ByRef("userid", kContact), InOut("folderid"), ByRef("ip", kClientAddress), ByRef("msg"),
              InOut("error")}),
      PropertyRow(301, "userid", kReadWrite, kContact),
      PropertyRow(302, "ConStr", kReadWrite, kDatabase),
      PropertyRow(303, "DocumentID", kReadWrite, kDocument),
      PropertyRow(304, "rhLngFile", kReadWrite, kFile),
      MethodRow(305, "Lng", {ByValue("Group"), ByValue("Section"), ByValue("DefVal")}),
      MethodRow(306, "docApprove", ApprovalParams()),
      PropertyRow(307, "ErrMsg", kReadWrite),
      MethodRow(308, "docReject", ApprovalParams()),
      MethodRow(309, "docMultiApprove", ApprovalParams()),
      MethodRow(310, "docApprove2", ApprovalParams()),
      MethodRow(311, "docApprove3", ApprovalParams()),
      MethodRow(312, "GetActionApprove", {}),
      MethodRow(313, "docFunctions", {}),
      PropertyRow(314, "ip", MemberAccess::kWriteOnly, kClientAddress),
      MethodRow(315, "Info", {ByValue("what")}),
  };
}

// Gives the names and GUID strings the table is published under; the ProgID "Sorrel.WebUtls" is
// the key that ObjectRegistry matches, without regard to case, once this table is registered.
InterfaceIdentity Identity() {
  InterfaceIdentity id;
  id.progid = "Sorrel.WebUtls";
  id.class_name = "WebUtls";
  id.class_id = "{E7AA3042-AB91-468C-A9A9-456A5B9E026C}";
  id.class_description = "WebUtls Object";
  id.interface_name = "IWebUtls";
  id.interface_id = "{20261B76-AFA4-4F55-B2F4-18FBA67EE3A7}";
  id.interface_description = "Dispatch interface for WebUtls Object";
  id.type_library_name = "Sorrel";
  id.type_library_id = "{5D51F4BC-5739-44A0-8FE4-35BD606E6A80}";
  id.type_library_version = "1.0";
  id.type_library_locale = 0x409;
  id.type_library_help = "Project1 Library";
  return id;
}

}  // namespace

// Built on first use from Identity() and Rows(). Initialization of the static is thread-safe, and
// the reference lasts for the life of the program, which ObjectRegistry needs because it keeps a
// pointer to the table.
const DispatchTable& WebUtlsInterface() {
  static const DispatchTable table(Identity(), Rows());
  return table;
}

}  // namespace sorrel
