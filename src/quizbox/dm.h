// Tdm: the dm object ("UlxQuizbox.dm", interface Idm) that serves the document test pages.
//
// A page creates one, writes ConStr, IP, UserID, DocumentID and TestID or TestID17, and calls
// TestPerform (the next open question, or the stored result when none is left), QuestionSave
// (the ticks of one question), TestResult (score without storing) or zuka (score and store).
// The read-only properties show what the last method loaded. The object holds the values
// the page set, its connection cn (opened by the first statement), its settings handler rh,
// its debug log "quizbox.log" and one test engine that does all the work; the members only
// convert between variants and the engine. Errors of the engine leave the members (the frame
// turns them into the boundary error); only the ConStr write never fails.
//
// Members are bound in dm_dispatch.cpp. One object is used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "common/debug_log.h"
#include "common/uni_reg_handler.h"
#include "db/connection.h"
#include "frame/automation_object.h"
#include "frame/variant.h"
#include "quizbox/quizbox_engine.h"

namespace sorrel {

class Env;

// Relative address of the page that shows a stored test result.
inline constexpr const char* kTestResultPage = "document-test-result.asp";

// An automation date as "dd.mm.yy hh:mm:ss"; 0 gives "30.12.99 00:00:00".
std::string TestDateText(double automation_date);

class Tdm : public AutomationObject {
 public:
  explicit Tdm(Env& env);
  ~Tdm() override;

  // Stores the text and gives cn the new connection string and the engine cn. Never fails:
  // errors go to the debug log with passwords masked.
  void SetConStr(const Variant& value);
  void SetIP(const Variant& value);
  // Throws ConversionError when the value is not a number; the old value stays.
  void SetTestID(const Variant& value) { FTestID = value.AsDouble(); }

  // Loads the run and returns the first open question in the in-and-out arguments Question,
  // Answer1..3 and AnswerID; with none left stores the result, returns "OK" and puts the
  // result page's address into Question.
  Variant TestPerform(Args& args);
  // Loads and scores the run; returns empty.
  Variant TestResult();
  // Loads, scores and stores the run; `in1` is not used; returns empty.
  Variant zuka();
  Variant QuestionSave(const Variant& answer_id, const Variant& user_input);

  const TQuizbox& quizbox() const { return *quizbox_; }
  Env& env() const { return env_; }

 private:
  void BindMembers();
  // Init, ReadTestProperties and OpenTestAnswers of the engine with the values the page set.
  void LoadRun();

  Env& env_;
  DebugLog log_;
  db::Connection cn;
  TUniRegHandler rh;
  std::unique_ptr<TQuizbox> quizbox_;
  std::string FConStr;
  std::string FDocumentID;
  std::string FUserID;
  std::string FTestID17;
  std::string FSessionAndUser;
  double FTestID = 0;
};

// Enters "UlxQuizbox.dm" into the object registry. Called by the host at start and by tests.
void RegisterDm();

}  // namespace sorrel
