/*
 * Tests the procedures behind document tests on the demo database: the question list of a run with
 * the user's ticks, starting a new run, and inserting a task. Questions calls
 * "uspDocumentQuestions;1" with position 1 set to "startbytestid" and position 5 set to the run's
 * ID. It reduces each row to its isAnswered flag and its three answer ticks, so that a run's whole
 * state compares as one string.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/stored_proc.h"
#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel::refdb {
namespace {

using db::Value;
using testing::TestDatabase;

constexpr const char* kCarla = "20150101000000003";
constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kHandbookTest = "20150301000000001";

class TestProceduresTest : public ::testing::Test {
 protected:
  // "isAnswered:AnswerID:Answer1Answer..." per row of "uspDocumentQuestions;1" for a run.
  std::string Questions(double test_id) {
    db::StoredProc proc(db_.cn(), "uspDocumentQuestions;1");
    proc.Refresh();
    proc.SetParam(1, Value::Text("startbytestid"));
    proc.SetParam(5, Value::Float(test_id));
    proc.Open();
    std::string rows;
    for (auto& r = proc.Result(); !r.Eof(); r.Next()) {
      rows += r.Field("isAnswered").AsText() + r.Field("Answer1Answer").AsText() +
              r.Field("Answer2Answer").AsText() + r.Field("Answer3Answer").AsText() + " ";
    }
    return rows;
  }

  TestDatabase db_{TestDatabase::Content::kDemo};
};

TEST_F(TestProceduresTest, QuestionsOfARunComeInTheTestsOrderWithTheUsersTicks) {
  // Each group is isAnswered followed by three ticks. For example, "1101" is an answered question
  // with answers 1 and 3 ticked. Run 1 has three answered questions and seven unanswered ones.
  EXPECT_EQ(Questions(1), "1100 1101 1010 0000 0000 0000 0000 0000 0000 0000 ");
  db::StoredProc proc(db_.cn(), "uspDocumentQuestions;1");
  proc.Refresh();
  proc.SetParam(1, Value::Text("startbytestid"));
  proc.SetParam(5, Value::Float(1));
  proc.Open();
  EXPECT_EQ(proc.Result().Field("Question").AsText(), "What does the handbook describe?");
  // A run that does not exist returns no rows.
  EXPECT_EQ(Questions(99), "") << "no such run";
}

TEST_F(TestProceduresTest, ANewRunGetsItsAnswerRowsAtTheFirstQuestionList) {
  db::StoredProc start(db_.cn(), "uspDocumentTest;1");
  start.Refresh();
  // With 4 in position 1 the procedure creates a run and returns its TestID. With 3, below, it
  // throws.
  start.SetParam(1, Value::Integer(4));
  start.SetParam(2, Value::Text(kHandbook));
  start.SetParam(3, Value::Text(kCarla));
  start.SetParam(4, Value::Text(kHandbookTest));
  start.Execute();
  const int32_t run = start.ReturnValue();
  EXPECT_EQ(db_.Rows("select ContactID, Finished, VersNr from DocumentTest where TestID = " +
                         std::to_string(run), "|", ""),
            std::string(kCarla) + "|0|1");
  if (!db_.OnPostgres()) {  // a server dates the run by its own clock
    EXPECT_EQ(db_.Scalar("select Startdate from DocumentTest where TestID = " + std::to_string(run)),
              "2015-02-04 09:05:03.007");
  }
  // The first question list for the new run creates its answer rows, all unticked. The second call
  // finds the same ten rows and adds none.
  EXPECT_EQ(Questions(run), "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 ");
  EXPECT_EQ(Questions(run), "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 ")
      << "the rows are made once";

  start.SetParam(1, Value::Integer(3));
  EXPECT_THROW(start.Execute(), DatabaseError);
}

TEST_F(TestProceduresTest, TaskManageInsertsAnOpenTask) {
  db::StoredProc task(db_.cn(), "uspTaskManage;1");
  task.Refresh();
  // All seven values are passed as text, including the TaskType "5". The stored task has DoneIs 0
  // whatever the fifth value is.
  const char* values[] = {"20150401000000001", kHandbook, kCarla, "5", "1", kCarla, kHandbookTest};
  for (int i = 0; i < 7; ++i) task.SetParam(i + 1, Value::Text(values[i]));
  task.Execute();
  EXPECT_EQ(db_.Scalar("select ContactID || '|' || TaskType || '|' || DoneIs || '|' || QuizboxID "
                       "from documenttasks where TaskID = '20150401000000001'"),
            std::string(kCarla) + "|5|0|" + kHandbookTest);
}

}  // namespace
}  // namespace sorrel::refdb
