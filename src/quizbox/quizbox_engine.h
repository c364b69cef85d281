// TQuizbox: the document test engine behind the dm object.
//
// A document test is a multiple-choice questionnaire with three answers per question; a
// question counts as correct when the user's ticks equal its correct pattern on all three.
// The engine identifies one user's run of a test (Init), reads the test's properties
// (ReadTestProperties), walks the run's questions to the first unanswered one while counting
// the correct answers before it (OpenTestAnswers), records the ticks of one question
// (QuestionSave), scores the run against the pass quota (tpBoolPassed) and stores the result
// with its event and follow-up tasks (SaveTestResults).
//
// Everything lives in the database: the engine holds only what its last Init and loads read.
// It owns its event log (TulxTools) and its server-settings reader and hands both its
// connection, user and client text. Errors of the loads and of QuestionSave leave as
// exceptions; SaveTestResults swallows those of its follow-ups. One engine belongs to one dm
// object and is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/debug_log.h"
#include "common/document_event_log.h"
#include "common/server_settings.h"

namespace sorrel {

class Env;
class TUniRegHandler;

namespace db {
class Connection;
}

// The scoring texts.
inline constexpr const char* kNotScored = "Nicht berechnet";
inline constexpr const char* kPassed = "Bestanden";
inline constexpr const char* kFailed = "Nicht bestanden";

// Percent of correct answers as the scoring computes it: floor(correct / questions * 100.0) in
// IEEE double, division first (29 of 50 gives 57). REQUIRES: questions > 0.
int32_t ScorePercent(int32_t correct, int32_t questions);

// The run number as decimal digits, without exponent; a whole number has no fraction.
std::string TestIDText(double test_id);

class TQuizbox {
 public:
  explicit TQuizbox(Env& env);

  // The connection of the dm object; not owned. Handed on to the tools and the settings.
  void Setcn(db::Connection* connection);
  db::Connection* cn() const { return cn_; }
  // The caller's client text; handed on to the tools, which write it into every event.
  void SetSessionAndUser(const std::string& text);
  const std::string& UserID() const { return user_id_; }
  // Also gives the user to the tools, so that events carry who takes the test.
  void SetUserID(const std::string& user_id);

  // Identifies the run: stores the values; a TestID > 0 makes the run's owner the user; an
  // invalid TestID17 is read from the run; a TestID of 0 is looked up by test and user.
  // Throws ConversionError when that run does not exist, Error without a connection.
  void Init(TUniRegHandler* rh, const std::string& DocumentID, const std::string& UserID,
            const std::string& TestID17, const std::string& IP, double TestID);
  // Loads the test's VersNr, Quota, TestNotes, ValidTo and the run's dates and Finished flag.
  // A missing row leaves the earlier values. Throws on database errors.
  void ReadTestProperties();
  // Finds the first unanswered question of the run (AnswerID 0 and empty texts when there is
  // none), counts the correct answers before it and the questions of the run. Throws on
  // database errors.
  void OpenTestAnswers();
  // Marks the question answered and ticks the answers UserInput names with "ON1", "ON2",
  // "ON3" (case-sensitive); never unticks. Nothing happens without a row. Throws Error when
  // AnswerID is not an integer, and on database errors.
  void QuestionSave(const std::string& AnswerID, const std::string& UserInput);
  // Stores the result (finished, end date, counts), logs event 21, closes the document's
  // open test tasks, and gives the user a new test task and run when the run failed and the
  // server settings ask for it; then reads the properties again.
  void SaveTestResults();
  // Scores the last load: true when the percent of correct answers reaches the quota. Without
  // questions it returns false and tpPassed keeps its text.
  bool tpBoolPassed();

  int32_t tpQuota() const { return tp_quota_; }
  const std::string& tpVersNr() const { return tp_vers_nr_; }
  const std::string& tpNotes() const { return tp_notes_; }
  const std::string& tpPassed() const { return tp_passed_; }
  int32_t tpSumFragen() const { return tp_sum_fragen_; }
  int32_t tpSumKorrekt() const { return tp_sum_korrekt_; }
  double tpTestStart() const { return tp_test_start_; }
  double tpTestEnd() const { return tp_test_end_; }
  double tpValidTo() const { return tp_valid_to_; }
  int32_t tpFinished() const { return tp_finished_; }
  int32_t QuestionCurrent() const { return question_current_; }
  int32_t AnswerID() const { return answer_id_; }
  const std::string& Question() const { return question_; }
  const std::string& Answer1() const { return answer1_; }
  const std::string& Answer2() const { return answer2_; }
  const std::string& Answer3() const { return answer3_; }
  const std::string& DocumentID() const { return document_id_; }
  void SetDocumentID(std::string id) { document_id_ = std::move(id); }
  double TestID() const { return test_id_; }
  void SetTestID(double test_id) { test_id_ = test_id; }
  const std::string& TestID17() const { return test_id17_; }
  void SetTestID17(std::string id) { test_id17_ = std::move(id); }
  TUniRegHandler* rh() const { return rh_; }
  void Setrh(TUniRegHandler* rh) { rh_ = rh; }
  // Errors the engine swallowed (SetTaskDone); nothing reads them.
  const std::vector<std::string>& slError() const { return sl_error_; }

 private:
  db::Connection& Connection() const;
  void ClearCurrentQuestion();
  // Closes every open test task of the document.
  void SetTaskDone();
  // A new test task and run for the user; errors go to the debug log as a notice.
  void DocumentTestTaskCreate(const std::string& test_id17, const std::string& version);

  Env& env_;
  DebugLog log_;
  std::vector<std::string> sl_error_;
  int32_t tp_quota_ = 0;
  std::string tp_vers_nr_;
  std::string tp_notes_;
  std::string tp_passed_ = kNotScored;
  int32_t tp_sum_fragen_ = -1;
  int32_t tp_sum_korrekt_ = -1;
  TulxTools tools_;
  TServerSettings settings_;
  double tp_test_start_ = 0;
  double tp_test_end_ = 0;
  double tp_valid_to_ = 0;
  int32_t tp_finished_ = 0;
  std::string document_id_;
  std::string test_id17_;
  std::string user_id_;
  std::string ip_;
  double test_id_ = 0;
  db::Connection* cn_ = nullptr;
  TUniRegHandler* rh_ = nullptr;
  std::string question_;
  std::string answer1_;
  std::string answer2_;
  std::string answer3_;
  int32_t answer_id_ = 0;
  int32_t question_current_ = 0;
};

}  // namespace sorrel
