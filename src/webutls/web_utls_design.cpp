/*
 * Builds the stored design once and looks components up in it. Designs lists each component with
 * its procedure, parameters and declared result columns. WebUtlsProcedureDesigns keeps that list
 * in a function-local static built on the first call, and WebUtlsProcedureDesign scans it by
 * component name. The small helpers set only a parameter's name, type and size, so each entry fits
 * on one line.
 */
#include "webutls/web_utls_design.h"

#include <stdexcept>

namespace sorrel {
namespace {

using db::ParamInfo;
using db::ParamType;

// Size stays 0 unless given, and only the text helper passes one.
ParamInfo Param(std::string name, ParamType type, int size = 0) {
  ParamInfo param;
  param.name = std::move(name);
  param.type = type;
  param.size = size;
  return param;  // an input, NULL until a member sets it
}
ParamInfo Text(std::string name, int size) { return Param(std::move(name), ParamType::kText, size); }
ParamInfo DateTime(std::string name) { return Param(std::move(name), ParamType::kDateTime); }
ParamInfo TinyInt(std::string name) { return Param(std::move(name), ParamType::kTinyInt); }
ParamInfo Int32(std::string name) { return Param(std::move(name), ParamType::kInt32); }

// Callers of WebUtlsProcedureDesigns see the entries in this order, and the lookup scans them in
// this order. All component names are distinct, so the scan finds at most one.
std::vector<ProcedureDesign> Designs() {
  // Columns that members only read by name ("Status" of most views, "mailid",
  // "MailPlain") are not declared.
  return {
      {"spDocView", "uspDocumentView;1",
       {Text("@DocID", 17), DateTime("@FileAge"), Text("@hddHash", 50)}, {}},
      {"spHistoryFile", "uspHistory;1", {Text("@action", 20), Text("@DocID", 17)},
       {"DocumentBinary"}},
      {"spPDFView", "uspPDFView;1", {Text("@DocID", 17), DateTime("@FileAge")},
       {"Status", "DocumentBinary", "UpdatedOn"}},
      {"spDocDraftView", "uspDocumentDraftView;1", {Text("@DocID", 17), DateTime("@FileAge")}, {}},
      {"spDocEdit", "uspDocumentCheckOut;1",
       {Text("@DocID", 17), Text("@ContactID_Login", 17), Text("@FileName", 1000)}, {}},
      {"spDocCheckIn", "uspDocumentCheckIn_3;1",
       {Text("@DocID", 17), TinyInt("@CheckInPublished"), Text("@action", 20),
        Text("@filename", 3000), Text("@hash", 50)},
       {"DocumentBinary", "DocumentID", "SizeOrg", "SizeComp", "id", "Filename"}},
      {"spDocImport", "uspDocumentImport;1",
       {Text("@DocumentID", 17), Text("@FolderID", 17), Text("@ContactID_Login", 17),
        Text("@Importcode", 255), Text("@Extension", 10), DateTime("@CreationDate"),
        TinyInt("@ImportPublished")},
       {}},
      {"spEventLog", "uspEventLog;1",
       {Text("@EventID", 17), Text("@ContactID", 17), Text("@DocumentID", 17), Int32("@EventType"),
        Text("@y", 250), Text("@hash", 50), Text("@EventNotes", 5000)},
       {}},
      {"spDocumentComment", "uspDocumentComment;1",
       {Text("@action", 25), Text("@DocumentID", 17), Text("@UserID", 17), Text("@comment", 0)},
       {}},
      {"spServerCreateMail", "uspServerCreateMail;1",
       {Text("@DocID", 17), Int32("@MailTemplate"), TinyInt("@DocAsAtt"), TinyInt("@DocAsLink"),
        Text("@udfMailBody", 5000), Text("@MailTo", 5000), Text("@ContactID_Login", 17),
        TinyInt("@DocAsPDF"), DateTime("@SendMailOn")},
       {}},
      {"spMailAddys", "uspServerSendMailAddys;1", {Text("@DocID", 17)}, {}},
      {"spGetThumb", "uspThumbnails;1", {Text("@DocID", 17)}, {"DocumentID", "DocumentBinary"}},
      {"spWebTools", "webTools;1",
       {Int32("@action"), Text("@id", 50), Text("@contactid", 17), Text("@ip", 50),
        Int32("@docAction")},
       {}},
  };
}

}  // namespace

const std::vector<ProcedureDesign>& WebUtlsProcedureDesigns() {
  // Built on the first call. The language runs this initialisation once even when threads call at
  // the same time, and later calls return the same vector.
  static const std::vector<ProcedureDesign> designs = Designs();
  return designs;
}

const ProcedureDesign& WebUtlsProcedureDesign(std::string_view component) {
  for (const ProcedureDesign& design : WebUtlsProcedureDesigns()) {
    if (design.component == component) return design;
  }
  // Reached only for a name absent from the table, such as a misspelt component. The TWebUtls
  // constructor lets this error through, so the object is then not created.
  throw std::logic_error("no stored procedure component " + std::string(component));
}

}  // namespace sorrel
