// Procedures of comments and notification mail.
//
// "uspDocumentComment;1" (@action, @DocumentID, @UserID, @comment): action "add" stores the
//   comment in DocumentComments and returns 0; any other action does nothing and returns 1.
// "uspServerSendMailAddys;1" (@DocID): one row per mail recipient of the document
//   (DocumentMailAddys), column "MailPlain", in the order they were added; repeats stay.
// "uspServerCreateMail;1" (@DocID, @MailTemplate, @DocAsAtt, @DocAsLink, @udfMailBody,
//   @MailTo, @ContactID_Login, @DocAsPDF, @SendMailOn): writes a Mails row from the template
//   (MailTemplates.TemplateID = @MailTemplate): in its subject and body
//   "%doc%" becomes the document's description and "%body%" the given mail body. Answers
//   the mail's row with its id in "mailid" and returns 0. An empty @MailTo sends the mail to
//   the document's creator (the address in viewContacts); when there is no address either,
//   no mail is made, the answer is one row with "mailid" "-1" and the return value is 1.
//   Without the template no mail is
//   made, no row comes back and the return value is 1.
#include <string>

#include "db/value.h"
#include "refdb/clock_ids.h"
#include "refdb/procedure_areas.h"

namespace sorrel::refdb {
namespace {

using db::Arg;
using db::InParam;
using db::IntParam;
using db::ParamInfo;
using db::ParamType;
using db::ProcedureContext;
using db::ProcedureOutcome;
using db::TextParam;
using db::Value;

using Params = std::vector<ParamInfo>;

ProcedureOutcome Comment(ProcedureContext& context, const Params& params, bool) {
  ProcedureOutcome outcome;
  if (Arg(params, "@action").AsText() != "add") {
    outcome.return_value = 1;
    return outcome;
  }
  context.Exec(
      "INSERT INTO DocumentComments (DocumentID, UserID, Comment, CreatedOn, Deleted) "
      "VALUES (?, ?, ?, ?, 0)",
      {Arg(params, "@DocumentID"), Arg(params, "@UserID"), Arg(params, "@comment"),
       Value::Text(context.Now())});
  return outcome;
}

ProcedureOutcome MailAddys(ProcedureContext& context, const Params& params, bool) {
  ProcedureOutcome outcome;
  outcome.result = context.Query(
      "SELECT MailPlain FROM DocumentMailAddys WHERE DocumentID = ? ORDER BY ID", {Arg(params, "@DocID")});
  return outcome;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

ProcedureOutcome CreateMail(ProcedureContext& context, const Params& params, bool) {
  ProcedureOutcome outcome;
  auto mail_template = context.Query(
      "SELECT Subject, Body FROM MailTemplates WHERE TemplateID = ?",
      {Arg(params, "@MailTemplate")});
  if (mail_template->Eof()) {
    outcome.return_value = 1;
    return outcome;
  }
  const Value& document_id = Arg(params, "@DocID");
  auto document = context.Query("SELECT Description FROM Documents WHERE DocumentID = ?", {document_id});
  const std::string description = document->Eof() ? std::string() : document->Field(0).AsText();
  const std::string body = Arg(params, "@udfMailBody").AsText();
  auto fill = [&](const std::string& text) {
    return Value::Text(ReplaceAll(ReplaceAll(text, "%doc%", description), "%body%", body));
  };
  Value mail_to = Arg(params, "@MailTo");
  if (mail_to.AsText().empty()) {
    auto creator = context.Query(
        "SELECT c.femail FROM Documents d JOIN viewContacts c ON c.ContactID = d.ULXCreatorID "
        "WHERE d.DocumentID = ?",
        {document_id});
    if (!creator->Eof()) mail_to = creator->Field(0);
  }
  if (mail_to.AsText().empty()) {
    outcome.return_value = 1;
    outcome.result = context.Query("SELECT '-1' AS mailid");
    return outcome;
  }
  const std::string mail_id = NewRowId(context, "Mails", "MailID");
  context.Exec(
      "INSERT INTO Mails (MailID, DocumentID, TemplateID, ContactID_Login, MailTo, Subject, "
      "MailBody, DocAsAtt, DocAsLink, DocAsPDF, SendMailOn, CreatedOn) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {Value::Text(mail_id), document_id, Arg(params, "@MailTemplate"),
       Arg(params, "@ContactID_Login"), mail_to,
       fill(mail_template->Field("Subject").AsText()), fill(mail_template->Field("Body").AsText()),
       Arg(params, "@DocAsAtt"), Arg(params, "@DocAsLink"), Arg(params, "@DocAsPDF"),
       Arg(params, "@SendMailOn"), Value::Text(context.Now())});
  outcome.result = context.Query(
      "SELECT MailID AS mailid, DocumentID, MailTo, Subject, SendMailOn FROM Mails WHERE MailID = ?",
      {Value::Text(mail_id)});
  return outcome;
}

}  // namespace

void RegisterMailProcedures(db::ProcedureRegistry& registry) {
  registry.Add("uspDocumentComment;1",
               {TextParam("@action", 25), TextParam("@DocumentID", 17), TextParam("@UserID", 17),
                TextParam("@comment", 0)},
               Comment);
  registry.Add("uspServerSendMailAddys;1", {TextParam("@DocID", 17)}, MailAddys);
  auto tiny_param = [](const char* name) { return InParam(name, ParamType::kTinyInt); };
  registry.Add("uspServerCreateMail;1",
               {TextParam("@DocID", 17), IntParam("@MailTemplate"), tiny_param("@DocAsAtt"),
                tiny_param("@DocAsLink"), TextParam("@udfMailBody", 5000),
                TextParam("@MailTo", 5000), TextParam("@ContactID_Login", 17),
                tiny_param("@DocAsPDF"), InParam("@SendMailOn", ParamType::kDateTime)},
               CreateMail);
}

}  // namespace sorrel::refdb
