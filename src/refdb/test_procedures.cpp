// Procedures of the document tests.
//
// "uspDocumentQuestions;1" (@mode, @DocumentID, @ContactID, @QuizboxID, @TestID): in mode
//   "startbytestid" (the only one) the questions of the run @TestID with the user's state,
//   in the test's order (SortIndex, then the answer row). A run that has no answer rows yet
//   gets one unanswered row per question of its test first, so a new run can start. A
//   missing run gives no rows. Columns: isAnswered, AnswerID, Question, Answer1..3,
//   Answer1Correct, Answer1Answer, ... Answer3Answer; NULL flags read 0.
// "uspTaskManage;1" (@TaskID, @DocumentID, @ContactID, @TaskType, @VersNr, @CreatedBy,
//   @QuizboxID): inserts an open documenttasks row created now; returns 0.
// "uspDocumentTest;1" (@action, @DocumentID, @ContactID, @QuizboxID): action 4 starts a new
//   run of the test for the user (a DocumentTest row started now, not finished, with the
//   document's version) and returns its TestID. Other actions fail.
#include <cmath>

#include "frame/ascii_case.h"
#include "db/value.h"
#include "frame/error.h"
#include "refdb/procedure_areas.h"

namespace sorrel::refdb {
namespace {

using db::Arg;
using db::IntParam;
using db::ParamInfo;
using db::ProcedureContext;
using db::ProcedureOutcome;
using db::TextParam;
using db::Value;

constexpr int kStartNewRun = 4;

// Gives a run without answer rows one unanswered row per question of its test.
void CreateAnswerRows(ProcedureContext& context, const Value& test_id) {
  auto run = context.Query("SELECT QuizboxID FROM DocumentTest WHERE TestID = ?", {test_id});
  if (run->Eof()) return;
  auto answers =
      context.Query("SELECT count(*) FROM DocumentTestAnswers WHERE TestID = ?", {test_id});
  if (answers->Field(0).AsInt64() > 0) return;
  context.Exec(
      "INSERT INTO DocumentTestAnswers (TestID, QuestionID, IsAnswered, Answer1Answer, "
      "Answer2Answer, Answer3Answer) SELECT ?, QuestionID, 0, 0, 0, 0 FROM DocumentTestQuestions "
      "WHERE QuizboxID = ? ORDER BY SortIndex, QuestionID",
      {test_id, run->Field("QuizboxID")});
}

ProcedureOutcome DocumentQuestions(ProcedureContext& context, const std::vector<ParamInfo>& params,
                                   bool open_result) {
  const std::string mode = Arg(params, "@mode").AsText();
  if (!EqualsIgnoringCase(mode, "startbytestid")) {
    throw DatabaseError("uspDocumentQuestions: unknown mode '" + mode + "'");
  }
  const Value test_id = Value::Integer(std::llround(Arg(params, "@TestID").AsFloat()));
  CreateAnswerRows(context, test_id);
  ProcedureOutcome outcome;
  if (!open_result) return outcome;
  outcome.result = context.Query(
      "SELECT IfNull(a.IsAnswered, 0) AS isAnswered, a.AnswerID, q.Question, q.Answer1, "
      "q.Answer2, q.Answer3, "
      "IfNull(q.Answer1Correct, 0) AS Answer1Correct, IfNull(a.Answer1Answer, 0) AS Answer1Answer, "
      "IfNull(q.Answer2Correct, 0) AS Answer2Correct, IfNull(a.Answer2Answer, 0) AS Answer2Answer, "
      "IfNull(q.Answer3Correct, 0) AS Answer3Correct, IfNull(a.Answer3Answer, 0) AS Answer3Answer "
      "FROM DocumentTestAnswers a JOIN DocumentTestQuestions q ON q.QuestionID = a.QuestionID "
      "WHERE a.TestID = ? ORDER BY q.SortIndex, a.AnswerID",
      {test_id});
  return outcome;
}

ProcedureOutcome TaskManage(ProcedureContext& context, const std::vector<ParamInfo>& params, bool) {
  context.Exec(
      "INSERT INTO documenttasks (TaskID, DocumentID, ContactID, TaskType, VersNr, CreatorID, "
      "QuizboxID, CreatedOn, DoneIs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
      {Arg(params, "@TaskID"), Arg(params, "@DocumentID"), Arg(params, "@ContactID"),
       Arg(params, "@TaskType"), Arg(params, "@VersNr"), Arg(params, "@CreatedBy"),
       Arg(params, "@QuizboxID"), Value::Text(context.Now())});
  return ProcedureOutcome{};
}

ProcedureOutcome DocumentTest(ProcedureContext& context, const std::vector<ParamInfo>& params,
                              bool) {
  const int32_t action = Arg(params, "@action").AsInteger();
  if (action != kStartNewRun) {
    throw DatabaseError("uspDocumentTest: unknown action " + std::to_string(action));
  }
  context.Exec(
      "INSERT INTO DocumentTest (QuizboxID, DocumentID, ContactID, VersNr, Startdate, Finished) "
      "SELECT ?, ?, ?, (SELECT ULXVersNr FROM Documents WHERE DocumentID = ?), ?, 0",
      {Arg(params, "@QuizboxID"), Arg(params, "@DocumentID"), Arg(params, "@ContactID"),
       Arg(params, "@DocumentID"), Value::Text(context.Now())});
  ProcedureOutcome outcome;
  outcome.return_value = static_cast<int32_t>(context.LastInsertRowId());
  return outcome;
}

}  // namespace

void RegisterTestProcedures(db::ProcedureRegistry& registry) {
  registry.Add("uspDocumentQuestions;1",
               {TextParam("@mode", 50), TextParam("@DocumentID", 17), TextParam("@ContactID", 17),
                TextParam("@QuizboxID", 17), db::InParam("@TestID", db::ParamType::kFloat)},
               DocumentQuestions);
  registry.Add("uspTaskManage;1",
               {TextParam("@TaskID", 17), TextParam("@DocumentID", 17), TextParam("@ContactID", 17),
                IntParam("@TaskType"), TextParam("@VersNr", 50), TextParam("@CreatedBy", 17),
                TextParam("@QuizboxID", 17)},
               TaskManage);
  registry.Add("uspDocumentTest;1",
               {IntParam("@action"), TextParam("@DocumentID", 17), TextParam("@ContactID", 17),
                TextParam("@QuizboxID", 17)},
               DocumentTest);
}

}  // namespace sorrel::refdb
