/*
 * Runs one document test against the database. Init identifies the run (its user, quiz and
 * TestID). ReadTestProperties loads the quiz's quota, notes and validity, and the run's dates.
 * OpenTestAnswers walks the questions from uspDocumentQuestions to count correct answers and find
 * the next open one. QuestionSave records the ticks of one answer row. SaveTestResults writes the
 * counts from the last OpenTestAnswers to the run, logs the event, closes open test tasks and, on
 * a failed run, may start a retake. Setcn must come before any of these, and Init before the rest.
 */
#include "quizbox/quizbox_engine.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <memory>

#include "common/div_utls.h"
#include "common/document_codes.h"
#include "common/new_id_insert.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "db/connection.h"
#include "db/result_set.h"
#include "db/stored_proc.h"
#include "frame/error.h"

namespace sorrel {
namespace {

constexpr int32_t kTestTaskType = 5;
constexpr int32_t kStartNewRunAction = 4;

// A decimal integer as a page sends it: optional leading blanks and sign, then digits.
bool IsDecimalInteger(const std::string& text) {
  // Any text holding '$', 'x' or 'X' is refused even if TryStrToInt accepts it, which leaves plain
  // decimal digits.
  return TryStrToInt(text).has_value() && text.find_first_of("$xX") == std::string::npos;
}

}  // namespace

int32_t ScorePercent(int32_t correct, int32_t questions) {
  const double share = static_cast<double>(correct) / static_cast<double>(questions);
  // Rounded down: 2 of 3 gives 66.67, so 66. Callers must not pass zero questions, and
  // tpBoolPassed checks for that first.
  return static_cast<int32_t>(std::floor(share * 100.0));
}

std::string TestIDText(double test_id) {
  // Room for any double in fixed notation: 309 digits before the point (1.8e308), or "0."
  // and 323 zeros before the last digit of the smallest one, with a sign.
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, test_id, std::chars_format::fixed);
  if (error != std::errc()) throw ConversionError("TestID cannot be written as a number");
  return std::string(buffer, end);
}

TQuizbox::TQuizbox(Env& env) : env_(env), log_(env, kQuizboxLogName), tools_(env) {}

void TQuizbox::Setcn(db::Connection* connection) {
  cn_ = connection;
  tools_.Setcn(connection);
  settings_.Setcn(connection);
}

void TQuizbox::SetSessionAndUser(const std::string& text) { tools_.SetSessionAndUser(text); }

void TQuizbox::SetUserID(const std::string& user_id) {
  user_id_ = user_id;
  tools_.SetUserID(user_id);
}

db::Connection& TQuizbox::Connection() const {
  if (cn_ == nullptr) throw Error("TQuizbox: no database connection; ConStr has not been set");
  return *cn_;
}

void TQuizbox::Init(TUniRegHandler* rh, const std::string& DocumentID, const std::string& UserID,
                    const std::string& TestID17, const std::string& IP, double TestID) {
  rh_ = rh;
  document_id_ = DocumentID;
  SetUserID(UserID);
  test_id17_ = TestID17;
  test_id_ = TestID;
  ip_ = IP;
  db::Connection& cn = Connection();
  // For a known run, its owner is taken from DocumentTest and replaces the page's user.
  if (TestID > 0) {
    SetUserID(
        SQLGetString(cn, "select ContactID from  DocumentTest where TestID=" + TestIDText(TestID)));
  }
  // A missing or invalid quiz id is taken from the run.
  if (!IsValidID(test_id17_)) {
    test_id17_ =
        SQLGetString(cn, "select quizboxID from  DocumentTest where TestID=" + TestIDText(TestID));
  }
  if (TestID == 0) {
    // The user's newest run: after a failed run that is the retake, not the run it failed.
    test_id_ =
        StrToInt(SQLGetString(cn, "select IsNull(TestID,0) from DocumentTest where QuizboxID=" +
                                      Quoted(TestID17) + " and ContactID = " + Quoted(user_id_) +
                                      " order by TestID desc"));
  }
}

void TQuizbox::ReadTestProperties() {
  db::Connection& cn = Connection();
  auto test =
      cn.OpenQuery("select * from DocumentTestList where QuizboxID = " + Quoted(test_id17_), true);
  // Without a row, the fields keep whatever an earlier load set.
  if (!test->Eof()) {
    tp_vers_nr_ = test->Field("VersNr").AsText();
    tp_quota_ = test->Field("Quota").AsInteger();
    tp_notes_ = test->Field("TestNotes").AsText();
    tp_valid_to_ = test->Field("ValidTo").AsDateTime();
  }
  // The first result is closed before the second query opens.
  test->Close();
  auto run =
      cn.OpenQuery("select * from DocumentTest where TestID = " + TestIDText(test_id_), true);
  if (!run->Eof()) {
    tp_test_start_ = run->Field("Startdate").AsDateTime();
    tp_test_end_ = run->Field("Enddate").AsDateTime();
    tp_finished_ = run->Field("Finished").AsInteger();
  }
  run->Close();
}

void TQuizbox::ClearCurrentQuestion() {
  answer_id_ = 0;
  question_.clear();
  answer1_.clear();
  answer2_.clear();
  answer3_.clear();
}

void TQuizbox::OpenTestAnswers() {
  tp_sum_korrekt_ = 0;
  // A load that finds no unanswered question must say so with AnswerID 0, also when an
  // earlier load of this engine found one.
  ClearCurrentQuestion();
  db::StoredProc procedure(Connection(), "uspDocumentQuestions;1");
  procedure.Refresh();
  procedure.SetParam(1, db::Value::Text("startbytestid"));
  procedure.SetParam(2, db::Value::Text(document_id_));
  procedure.SetParam(3, db::Value::Text(user_id_));
  procedure.SetParam(4, db::Value::Text(test_id17_));
  procedure.SetParam(5, db::Value::Float(test_id_));
  procedure.Open();
  question_current_ = 0;
  db::ResultSet& rows = procedure.Result();
  // Walks the rows in the procedure's order and stops at the first unanswered one. Only the
  // questions before it are counted as correct, and QuestionCurrent ends as 1 or 0.
  for (; !rows.Eof(); rows.Next()) {
    if (rows.Field("isAnswered").AsInteger() == 0) {
      question_current_ += 1;
      answer_id_ = rows.Field("AnswerID").AsInteger();
      question_ = rows.Field("Question").AsText();
      answer1_ = rows.Field("Answer1").AsText();
      answer2_ = rows.Field("Answer2").AsText();
      answer3_ = rows.Field("Answer3").AsText();
      break;
    }
    const auto same = [&rows](const char* correct, const char* given) {
      return rows.Field(correct).AsInteger() == rows.Field(given).AsInteger();
    };
    // A question counts as correct only when all three ticks match the key. For example, rows
    // answered right, answered wrong, then open give SumKorrekt 1 and the third row's texts.
    if (same("Answer1Correct", "Answer1Answer") && same("Answer2Correct", "Answer2Answer") &&
        same("Answer3Correct", "Answer3Answer")) {
      tp_sum_korrekt_ += 1;
    }
  }
  // SumFragen is taken from the result's record count, not from the rows walked before the break.
  tp_sum_fragen_ = rows.RecordCount();
  procedure.Close();
}

bool TQuizbox::tpBoolPassed() {
  // With no questions, the run is not passed and the passed text is left as it was. 3 of 4 against
  // a quota of 75 gives 75, which passes.
  if (tp_sum_fragen_ <= 0) return false;
  const bool passed = ScorePercent(tp_sum_korrekt_, tp_sum_fragen_) >= tp_quota_;
  tp_passed_ = passed ? kPassed : kFailed;
  return passed;
}

void TQuizbox::QuestionSave(const std::string& AnswerID, const std::string& UserInput) {
  // The text goes into the statement as it stands, so it must be a number and nothing else.
  if (!IsDecimalInteger(AnswerID)) {
    throw Error("QuestionSave: AnswerID '" + AnswerID + "' is not an integer");
  }
  auto answer = Connection().OpenQuery(
      "select * from DocumentTestAnswers where AnswerID = " + AnswerID, false);
  // An unknown AnswerID changes nothing and raises no error.
  if (!answer->Eof()) {
    answer->EditRow();
    answer->SetField("IsAnswered", db::Value::Integer(1));
    const char* const ticks[][2] = {
        {"ON1", "Answer1Answer"}, {"ON2", "Answer2Answer"}, {"ON3", "Answer3Answer"}};
    // Each tick found sets its column to 1; a missing tick does not clear a column set earlier.
    for (const auto& [mark, column] : ticks) {
      if (UserInput.find(mark) != std::string::npos)
        answer->SetField(column, db::Value::Integer(1));
    }
    answer->PostRow();
  }
  answer->Close();
}

void TQuizbox::SaveTestResults() {
  db::Connection& cn = Connection();
  SQLExecute(cn, "update DocumentTest set Finished = 1, EndDate = GetDate(), Questions=" +
                     std::to_string(tp_sum_fragen_) + " , AnswersCorrect= " +
                     std::to_string(tp_sum_korrekt_) + " where TestID=" + TestIDText(test_id_));
  tools_.AddActionToLog(kEventTestResultStored, document_id_, user_id_, "", "", "", 0, "");
  SetTaskDone();
  // tpBoolPassed also sets the passed text here. A retake task is made only for a failed run when
  // the auto-create setting is on.
  if (!tpBoolPassed() && settings_.QuizboxAutoCreateTask()) {
    const std::string version = SQLGetString(
        cn, "select ULXVersNr from Documents where DocumentID = " + Quoted(document_id_));
    DocumentTestTaskCreate(test_id17_, version);
  }
  // Read again so that Finished and the end date reflect what was just stored.
  ReadTestProperties();
}

void TQuizbox::SetTaskDone() {
  try {
    Connection().ExecuteStatement(
        "update documenttasks set DoneIs=1, DoneOn = GetDate() where DoneIS = 0 and TaskType = 5 "
        "and DocumentID = " +
        Quoted(document_id_));
  } catch (const std::exception& e) {
    // Failures are collected rather than thrown, so storing the result goes on.
    sl_error_.push_back(std::string("TQuizbox.SetTaskDone: ") + e.what());
  }
}

void TQuizbox::DocumentTestTaskCreate(const std::string& test_id17, const std::string& version) {
  try {
    db::StoredProc procedure(Connection(), "uspTaskManage;1");
    procedure.Refresh();
    procedure.SetParam(2, db::Value::Text(document_id_));
    procedure.SetParam(3, db::Value::Text(user_id_));
    procedure.SetParam(4, db::Value::Integer(kTestTaskType));
    procedure.SetParam(5, db::Value::Text(version));
    procedure.SetParam(6, db::Value::Text(user_id_));
    procedure.SetParam(7, db::Value::Text(test_id17));
    std::string task_id;
    // The id handed to the callback becomes task parameter 1, and the procedure runs inside the
    // callback.
    InsertWithNewId(env_, task_id, [&](const std::string& id) {
      procedure.SetParam(1, db::Value::Text(id));
      procedure.Execute();
    });
    // The same object then calls uspDocumentTest with action kStartNewRunAction, calling Refresh
    // first as it did for the first procedure.
    procedure.SetName("uspDocumentTest;1");
    procedure.Refresh();
    procedure.SetParam(1, db::Value::Integer(kStartNewRunAction));
    procedure.SetParam(2, db::Value::Text(document_id_));
    procedure.SetParam(3, db::Value::Text(user_id_));
    procedure.SetParam(4, db::Value::Text(test_id17));
    procedure.Execute();
  } catch (const std::exception& e) {
    // A server has nobody to show a notice to: it goes to the debug log and the call goes on.
    log_.Write(std::string("TdmData.DocumentTestTaskCreate: ") + e.what());
  }
}

}  // namespace sorrel
