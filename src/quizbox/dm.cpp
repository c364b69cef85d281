/*
 * Implements the dm object. Setters store the page's values and hand the connection and session
 * text to the engine. Each test method first reloads the run through LoadRun, then reads the
 * engine's state or asks it to score and store the run. A factory enters the type into the object
 * registry.
 */
#include "quizbox/dm.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "common/connection_string_mask.h"
#include "frame/automation_date.h"
#include "frame/dispatch_table.h"
#include "frame/object_registry.h"

namespace sorrel {
namespace {

std::unique_ptr<AutomationObject> CreateDm(Env& env) { return std::make_unique<Tdm>(env); }

}  // namespace

std::string TestDateText(double automation_date) {
  const LocalDateTime t = DecodeAutomationDate(automation_date);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d:%02d", t.day, t.month,
                ((t.year % 100) + 100) % 100, t.hour, t.minute, t.second);
  return text;
}

// The stored design: cn has no connection string until the page writes ConStr; rh works in
// group "Common" with Auto and AppPath off.
Tdm::Tdm(Env& env)
    : AutomationObject(DmInterface()),
      env_(env),
      log_(env, kQuizboxLogName),
      cn(env),
      rh(env),
      quizbox_(std::make_unique<TQuizbox>(env)) {
  rh.SetGroupName("Common");
  cn.SetMessageSink([this](const std::string& text) { log_.Write(text); });
  BindMembers();
}

Tdm::~Tdm() = default;

void Tdm::SetConStr(const Variant& value) {
  FConStr = value.AsText();
  try {
    // An open connection is closed first so that the new string takes effect.
    if (cn.Connected()) cn.Close();
    cn.SetConnectionString(FConStr);
    // Until this runs, the engine has no connection and its statements throw.
    quizbox_->Setcn(&cn);
  } catch (const std::exception& e) {
    // The message may quote the connection string.
    log_.Write("cULXSetConnection: " + MaskConnectionPasswords(e.what()));
  }
}

void Tdm::SetIP(const Variant& value) {
  FSessionAndUser = value.AsText();
  quizbox_->SetSessionAndUser(FSessionAndUser);
}

void Tdm::LoadRun() {
  quizbox_->Init(&rh, FDocumentID, FUserID, FTestID17, FSessionAndUser, FTestID);
  quizbox_->ReadTestProperties();
  quizbox_->OpenTestAnswers();
}

Variant Tdm::TestPerform(Args& args) {
  LoadRun();
  const TQuizbox& engine = *quizbox_;
  args[0] = Variant::Text(engine.Question());
  args[1] = Variant::Text(engine.Answer1());
  args[2] = Variant::Text(engine.Answer2());
  args[3] = Variant::Text(engine.Answer3());
  args[4] = Variant::Int32(engine.AnswerID());
  // A non-zero AnswerID means an open question was found; the page shows it and nothing is stored.
  if (engine.AnswerID() != 0) return Variant();
  quizbox_->SaveTestResults();
  // Question now carries the result page address: docid D12 and test 42.0 give
  // "document-test-result.asp?docid=D12&testid=42".
  args[0] = Variant::Text(std::string(kTestResultPage) + "?docid=" + engine.DocumentID() +
                          "&testid=" + TestIDText(std::trunc(engine.TestID())));
  return Variant::Text("OK");
}

Variant Tdm::TestResult() {
  LoadRun();
  // Only the engine's passed text is updated; the page reads the result through the properties.
  quizbox_->tpBoolPassed();
  return Variant();
}

Variant Tdm::zuka() {
  LoadRun();
  quizbox_->tpBoolPassed();
  quizbox_->SaveTestResults();
  return Variant();
}

Variant Tdm::QuestionSave(const Variant& answer_id, const Variant& user_input) {
  quizbox_->QuestionSave(answer_id.AsText(), user_input.AsText());
  return Variant();
}

void RegisterDm() { ObjectRegistry::Instance().Register(DmInterface(), &CreateDm); }

}  // namespace sorrel
