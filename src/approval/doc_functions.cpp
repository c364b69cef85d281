// The function list of a document: who holds which function in its approval and when they
// acted, as HTML table rows for the page's own table. Each row is
//   <tr><td class="tablecaption">label</td><td class="tablevalue">name</td>
//   <td class="tablevalue">date</td></tr>
// (on one line), followed by CR LF; the label comes from the "Lists" section of the language
// file, the name from viewContacts.
#include <exception>
#include <string>
#include <vector>

#include "approval/doc_actions.h"
#include "common/div_utls.h"
#include "common/sql_quote.h"
#include "common/uni_reg_handler.h"
#include "db/stored_proc.h"
#include "db/value.h"

namespace sorrel {
namespace {

constexpr const char* kLineBreak = "\r\n";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Lines(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + kLineBreak;
  return text;
}

}  // namespace

std::string TDocActions::Row(const char* caption_key, const std::string& value,
                             const std::string& date_text) {
  const std::string label = FregHandler != nullptr ? FregHandler->LngListEntry(caption_key, "")
                                                   : std::string(caption_key);
  std::string row = ReplaceAll("<tr><td class=\"tablecaption\">@Label</td>", "@Label", label);
  // "@Value" is replaced in the whole row: a label that holds it gets the name too.
  row = ReplaceAll(row + "<td class=\"tablevalue\">@Value</td>", "@Value", value);
  return row + "<td class=\"tablevalue\">" + date_text + "</td></tr>";
}

std::string TDocActions::FunctionRow(const char* caption_key, const std::string& contact_id,
                                     const std::string& date_text) {
  if (!IsValidID(contact_id)) return std::string();
  return Row(caption_key,
             Read("select suchen as val from viewContacts where ContactID = " + Quoted(contact_id)),
             date_text);
}

std::string TDocActions::DocFunctions() {
  db::StoredProc procedure(Connection(), "webDocuments;1");
  procedure.Refresh();
  std::vector<std::string> items;
  try {
    procedure.SetParam(1, db::Value::Text("docdetails"));
    procedure.SetParam(2, db::Value::Text(FDocumentID));
    procedure.Open();
    for (db::ResultSet& row = procedure.Result(); !row.Eof(); row.Next()) {
      auto text = [&row](const char* column) { return row.Field(column).AsText(); };
      auto add = [&](const char* key, const char* contact, const char* date) {
        const std::string built = FunctionRow(key, text(contact), text(date));
        if (!built.empty()) items.push_back(built);
      };
      // The settings are asked before the contact is looked at, in the order of the rows.
      add("Creator", "ULXCreatorID", "ULXApproved");
      if (FServSet.GetSetCPA() && row.Field("CentralPreApprovement").AsInteger() == 1) {
        add("PreApprover", "PreApproverID", "PreApproved");
      }
      add("Approver1", "ULXApproverID", "ULXApproved");
      if (FServSet.MultiFunctions()) items.push_back(DocFunctionsMulti());
      if (FServSet.GetSetApprover2()) add("Approver2", "ULXApprover2ID", "ULXApproved2");
      if (FServSet.GetSetApprover3()) add("Approver3", "ULXPrePublisherID", "ULXPrepublished");
      add("PublishedBy", "ULXPublisherID", "ULXPublished");
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  return Lines(items);
}

std::string TDocActions::DocFunctionsMulti() {
  db::StoredProc procedure(Connection(), "ulxSendQMExtended;1");
  procedure.Refresh();
  std::vector<std::string> items;
  try {
    procedure.SetParam(1, db::Value::Integer(1));
    procedure.SetParam(2, db::Value::Text(FDocumentID));
    procedure.Open();
    for (db::ResultSet& row = procedure.Result(); !row.Eof(); row.Next()) {
      if (!IsValidID(row.Field("ContactID").AsText())) continue;
      items.push_back(Row("ApproverExtended", row.Field("DraftContact").AsText(),
                          row.Field("ExcutedOn").AsText()));
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  return Lines(items);
}

}  // namespace sorrel
