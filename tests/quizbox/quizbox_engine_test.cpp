/*
 * Tests TQuizbox directly against a demo database. Setcn gives it the connection, then each load
 * runs Init (which finds the run and its owner), ReadTestProperties and OpenTestAnswers in that
 * order. The tests then check the scoring properties, QuestionSave's ticking and SaveTestResults
 * with its follow-ups: the run row, an event, task updates and a retake run. MakeRun adds tests
 * and runs of chosen size through SQL, and the tests also cover the TestIDText number formatting.
 */
#include "quizbox/quizbox_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/error.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

using testing::TestDatabase;

constexpr const char* kAnna = "20150101000000001";   // run 1: questions 1-3 answered, 2 right
constexpr const char* kBen = "20150101000000002";    // run 2: completed, 9 of 10 right
constexpr const char* kCarla = "20150101000000003";  // no run
constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kHandbookTest = "20150301000000001";  // 10 questions, quota 80

class QuizboxEngineTest : public ::testing::Test {
 protected:
  // Without Setcn the engine has no connection, and Init and QuestionSave throw.
  QuizboxEngineTest() : engine_(db_.env()) { engine_.Setcn(&db_.cn()); }

  void Load(const std::string& user, const std::string& test_id17, double test_id) {
    engine_.Init(nullptr, kHandbook, user, test_id17, "10.0.0.7", test_id);
    engine_.ReadTestProperties();
    engine_.OpenTestAnswers();
  }

  // A test of `questions` questions (correct pattern: answer 1 only) with pass mark `quota`,
  // and a run of Carla's whose first `correct` questions are answered right, the rest wrong.
  // Returns the run number.
  double MakeRun(const std::string& quizbox_id, int questions, int correct, int quota) {
    db_.Exec("insert into DocumentTestList (QuizboxID, DocumentID, Quota) values ('" + quizbox_id +
             "', '" + kHandbook + "', " + std::to_string(quota) + ")");
    if (questions > 0) {
      // The recursive CTE numbers 1..questions. For 3 it inserts Q1, Q2 and Q3 with SortIndex 1 to
      // 3, with answer 1 correct only. It is skipped for 0 because the "select 1" seed would still
      // insert one question.
      db_.Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
               std::to_string(questions) +
               ") insert into DocumentTestQuestions (QuizboxID, SortIndex, Question, "
               "Answer1Correct, Answer2Correct, Answer3Correct) select '" +
               quizbox_id + "', i, 'Q' || i, 1, 0, 0 from n");
    }
    db_.Exec("insert into DocumentTest (QuizboxID, DocumentID, ContactID, Finished) values ('" +
             quizbox_id + "', '" + kHandbook + "', '" + kCarla + "', 0)");
    // The run just inserted has the highest TestID.
    const std::string run = db_.Scalar("select max(TestID) from DocumentTest");
    // Every question is answered, and answer 1 is ticked only up to SortIndex correct. Against the
    // 1,0,0 pattern, correct = 2 of 3 makes Q1 and Q2 right and Q3 wrong.
    db_.Exec(
        "insert into DocumentTestAnswers (TestID, QuestionID, IsAnswered, Answer1Answer, "
        "Answer2Answer, Answer3Answer) select " +
        run + ", QuestionID, 1, CASE WHEN SortIndex <= " + std::to_string(correct) +
        " THEN 1 ELSE 0 END, 0, 0 from DocumentTestQuestions where QuizboxID = '" + quizbox_id + "'");
    return std::stod(run);
  }

  // "IsAnswered Answer1Answer Answer2Answer Answer3Answer" of an answer row.
  std::string Ticks(const std::string& answer_id) {
    // With empty separators the four flags run together, such as "1101".
    return db_.Rows(
        "select IsAnswered, Answer1Answer, Answer2Answer, Answer3Answer "
        "from DocumentTestAnswers where AnswerID = " + answer_id, "", "");
  }

  TestDatabase db_{TestDatabase::Content::kDemo};
  TQuizbox engine_;
};

TEST(TestIDTextTest, EveryRunNumberIsWrittenInFullWithoutExponent) {
  EXPECT_EQ(TestIDText(12), "12");
  EXPECT_EQ(TestIDText(12.5), "12.5");
  EXPECT_EQ(TestIDText(-3), "-3");
  // Large numbers in all their digits; they read back as the same number.
  for (const double test_id : {1e64, -1e70, 1.7976931348623157e308}) {
    const std::string text = TestIDText(test_id);
    EXPECT_EQ(text.find_first_not_of("-0123456789"), std::string::npos) << text;
    // A whole number x has floor(log10|x|) + 1 digits, plus one for a minus sign. 1e64 gives 65
    // characters.
    EXPECT_EQ(text.size(), static_cast<size_t>(std::floor(std::log10(std::fabs(test_id)))) + 1 + (test_id < 0))
        << text;
    EXPECT_EQ(std::stod(text), test_id);
  }
  EXPECT_EQ(TestIDText(5e-324).size(), 326u);  // "0.", 323 zeros, "5"
}

TEST_F(QuizboxEngineTest, ScoresInDoublePrecisionAgainstTheQuota) {
  // Before a load the counts are -1 and the run is not passed.
  EXPECT_EQ(engine_.tpSumFragen(), -1) << "before the first load";
  EXPECT_EQ(engine_.tpSumKorrekt(), -1);
  EXPECT_FALSE(engine_.tpBoolPassed());
  EXPECT_EQ(engine_.tpPassed(), "Nicht berechnet");

  const struct {
    int questions, correct, quota;
    bool passed;
    const char* text;
  } cases[] = {
      {50, 29, 58, false, "Nicht bestanden"},   // 29 / 50 * 100 = 57.99999999999999
      {100, 57, 57, false, "Nicht bestanden"},  // 56.99999999999999
      {50, 35, 70, true, "Bestanden"},         {3, 0, 0, true, "Bestanden"},
      {0, 0, 50, false, "Bestanden"},  // no questions: the text of the scoring before stays
  };
  // Every case gets its own 17-character quizbox id, and the same engine is reused. That reuse is
  // why the zero-question case keeps the previous "Bestanden".
  int n = 0;
  for (const auto& c : cases) {
    const std::string quizbox_id = "2016010100000000" + std::to_string(n++);
    Load(kCarla, quizbox_id, MakeRun(quizbox_id, c.questions, c.correct, c.quota));
    EXPECT_EQ(engine_.tpSumFragen(), c.questions);
    EXPECT_EQ(engine_.tpSumKorrekt(), c.correct);
    EXPECT_EQ(engine_.tpBoolPassed(), c.passed) << c.correct << " of " << c.questions;
    EXPECT_EQ(engine_.tpPassed(), c.text) << c.correct << " of " << c.questions;
  }
}

TEST_F(QuizboxEngineTest, WalkStopsAtTheFirstOpenQuestionAndCountsAllRows) {
  // Anna's run: 1-3 answered (two right), 4 open; answer 5-10 correctly.
  for (const char* answer : {"Answer1", "Answer2", "Answer3"}) {
    // For questions 5 to 10, each tick is set to that answer's correct flag, which makes the
    // question answered and right.
    db_.Exec(std::string("update DocumentTestAnswers set IsAnswered = 1, ") + answer +
             "Answer = (select " + answer +
             "Correct from DocumentTestQuestions q where "
             "q.QuestionID = DocumentTestAnswers.QuestionID) where TestID = 1 and QuestionID >= 5");
  }
  Load(kAnna, kHandbookTest, 0);
  EXPECT_EQ(engine_.TestID(), 1);
  // SumFragen counts all 10 rows, but SumKorrekt stops at 2 although 5 to 10 are right, because
  // the walk ends at the first open question, AnswerID 4.
  EXPECT_EQ(engine_.tpSumFragen(), 10);
  EXPECT_EQ(engine_.tpSumKorrekt(), 2);
  EXPECT_EQ(engine_.QuestionCurrent(), 1);
  EXPECT_EQ(engine_.AnswerID(), 4);
  EXPECT_EQ(engine_.Question(), "What is checked out?");
  EXPECT_EQ(engine_.Answer1(), "A copy to edit");
  EXPECT_EQ(engine_.Answer3(), "Nothing");

  // Once question 4 is answered, a new load on the same engine finds none open.
  engine_.QuestionSave("4", "ON1");
  // OpenTestAnswers alone reloads the answers on the already initialised engine.
  engine_.OpenTestAnswers();
  EXPECT_EQ(engine_.QuestionCurrent(), 0);
  EXPECT_EQ(engine_.AnswerID(), 0);
  EXPECT_EQ(engine_.Question(), "");
  // The 9 is the earlier 2, plus question 4, plus the six from 5 to 10.
  EXPECT_EQ(engine_.tpSumKorrekt(), 9);
}

TEST_F(QuizboxEngineTest, InitFindsTheRunAndItsOwner) {
  // The run is picked by number here, with no test id17.
  Load(kAnna, "", 2);
  EXPECT_EQ(engine_.UserID(), kBen) << "the run's owner replaces the given user";
  EXPECT_EQ(engine_.TestID17(), kHandbookTest);
  EXPECT_EQ(engine_.tpQuota(), 80);
  EXPECT_EQ(engine_.tpVersNr(), "1");
  EXPECT_EQ(engine_.tpNotes(), "Ten questions on the quality handbook");
  EXPECT_EQ(engine_.tpFinished(), 1);
  EXPECT_DOUBLE_EQ(engine_.tpTestStart(), 42039.378507025464);  // 04.02.2015 09:05:03.007
  EXPECT_GT(engine_.tpValidTo(), 0);

  // The failing Init has already set UserID to kCarla and TestID to 0 before it throws.
  EXPECT_THROW(engine_.Init(nullptr, kHandbook, kCarla, kHandbookTest, "", 0), ConversionError)
      << "Carla has no run of this test";
  EXPECT_EQ(engine_.UserID(), kCarla);
  EXPECT_EQ(engine_.TestID(), 0);

  TQuizbox unconnected(db_.env());
  EXPECT_THROW(unconnected.Init(nullptr, kHandbook, kAnna, kHandbookTest, "", 0), Error);
  EXPECT_THROW(unconnected.QuestionSave("1", "ON1"), Error);
}

TEST_F(QuizboxEngineTest, QuestionSaveTicksWhatTheInputNamesAndNeverUnticks) {
  // Anna's question 4 is open with nothing ticked; question 1 has answer 1 ticked.
  const struct {
    const char* answer_id;
    const char* input;
    const char* ticks;
  } cases[] = {
      {"4", "xxON3--ON1", "1101"},
      {"5", "on1 On2", "1000"},
      {"1", "ON2", "1110"},
      {" 6", "ON2", "1010"},
  };
  for (const auto& c : cases) {
    engine_.QuestionSave(c.answer_id, c.input);
    EXPECT_EQ(Ticks(c.answer_id), c.ticks) << c.input;
  }
  // An AnswerID with no row writes nothing and does not throw.
  EXPECT_NO_THROW(engine_.QuestionSave("9999", "ON1")) << "no row, nothing written";
}

TEST_F(QuizboxEngineTest, AnswerIDThatIsNotAnIntegerFailsBeforeReachingTheDatabase) {
  const std::string kAnswers =
      "select IsAnswered, Answer1Answer, Answer2Answer, Answer3Answer from DocumentTestAnswers "
      "order by AnswerID";
  const std::string before = db_.Rows(kAnswers);
  for (const char* answer_id :
       {"", "4 or 1=1", "4; delete from DocumentTestAnswers", "$4", "4.0", "0x4", "4 "}) {
    try {
      engine_.QuestionSave(answer_id, "ON1ON2ON3");
      ADD_FAILURE() << "accepted '" << answer_id << "'";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("QuestionSave: AnswerID '") + answer_id + "' is not an integer");
    }
  }
  EXPECT_EQ(db_.Rows(kAnswers), before);
}

// "Finished|Questions|AnswersCorrect|Enddate" of a run.
std::string RunRow(TestDatabase& db, const std::string& test_id) {
  return db.Scalar(
      "select Finished || '|' || Questions || '|' || AnswersCorrect || '|' || "
      "IsNull(Enddate, '-') from DocumentTest where TestID = " +
      test_id);
}

TEST_F(QuizboxEngineTest, SaveTestResultsStoresLogsClosesTasksAndGivesAFailedUserARetake) {
  if (db_.OnPostgres()) GTEST_SKIP() << TestDatabase::kServerClock;
  // SetNow fixes the clock at 2015-03-01 12:00, day number 42064.5 (noon).
  db_.env().SetNow({2015, 3, 1, 12, 0, 0, 0});
  // This text is stored as the event's SessionAndUser.
  engine_.SetSessionAndUser("10.0.0.7");
  Load(kAnna, kHandbookTest, 0);  // 2 of 10 right before the first open question
  engine_.SaveTestResults();

  // The run is stored as finished with 10 questions and the 2 right answers counted before the
  // open question, ending now.
  EXPECT_EQ(RunRow(db_, "1"), "1|10|2|2015-03-01 12:00:00.000");
  EXPECT_EQ(engine_.tpFinished(), 1);
  EXPECT_DOUBLE_EQ(engine_.tpTestEnd(), 42064.5);
  EXPECT_EQ(engine_.tpPassed(), "Nicht bestanden");
  EXPECT_EQ(db_.Scalar("select ContactID || '|' || EventType || '|' || EventDescription || '|' || "
                       "SessionAndUser from DocumentEvents where DocumentID = '" +
                       std::string(kHandbook) + "'"),
            std::string(kAnna) + "|21|Anna Berg hat den Test abgeschlossen|10.0.0.7");
  EXPECT_EQ(db_.Scalar("select group_concat(TaskID || ':' || DoneIs || ':' || IsNull(DoneOn, '-'), "
                       "' ') from documenttasks where TaskID like '201503010000001%'"),
            "20150301000000101:1:2015-03-01 12:00:00.000 20150301000000102:1:-");
  // A new task of type 5 for kAnna's test is created today and is not done.
  EXPECT_EQ(
      db_.Scalar("select ContactID || '|' || TaskType || '|' || VersNr || '|' || DoneIs || '|' "
                 "|| QuizboxID from documenttasks where CreatedOn like '2015-03-01%'"),
      std::string(kAnna) + "|5|1|0|" + kHandbookTest);
  // Failing with the retake setting on adds run 3 for kAnna, not yet finished.
  EXPECT_EQ(db_.Scalar("select ContactID || '|' || Finished from DocumentTest where TestID = 3"),
            std::string(kAnna) + "|0")
      << "a new run to take";
  EXPECT_TRUE(engine_.slError().empty());
}

TEST_F(QuizboxEngineTest, NoRetakeWhenPassedOrWhenTheSettingIsOff) {
  Load(kBen, kHandbookTest, 0);
  engine_.SaveTestResults();
  EXPECT_EQ(engine_.tpPassed(), "Bestanden");

  // Setting iVal to 0 for id 4 turns the retake off. A fresh engine is needed because engine_
  // holds kBen's run.
  db_.Exec("update SetServerList set iVal = 0 where id = 4");
  TQuizbox fresh(db_.env());
  fresh.Setcn(&db_.cn());
  fresh.Init(nullptr, kHandbook, kAnna, kHandbookTest, "", 0);
  fresh.ReadTestProperties();
  fresh.OpenTestAnswers();
  fresh.SaveTestResults();
  EXPECT_EQ(fresh.tpPassed(), "Nicht bestanden");
  // Neither save adds a task or a run, but each one adds one event of type 21.
  EXPECT_EQ(db_.Scalar("select count(*) from documenttasks"), "2");
  EXPECT_EQ(db_.Scalar("select count(*) from DocumentTest"), "2");
  EXPECT_EQ(db_.Scalar("select count(*) from DocumentEvents where EventType = 21"), "2");
}

TEST_F(QuizboxEngineTest, FailingFollowUpsAreKeptOrLoggedAndTheResultIsStored) {
  if (db_.OnPostgres()) GTEST_SKIP() << TestDatabase::kServerClock;
  // Without the tasks table, both task steps fail. The run row is still stored, SetTaskDone's
  // failure goes into slError, and the task creation's failure goes to quizbox.log.
  db_.Exec("drop table documenttasks");
  Load(kAnna, kHandbookTest, 0);
  engine_.SaveTestResults();
  EXPECT_EQ(RunRow(db_, "1").substr(0, 7), "1|10|2|");
  ASSERT_EQ(engine_.slError().size(), 1u);
  EXPECT_EQ(engine_.slError()[0].rfind("TQuizbox.SetTaskDone: ", 0), 0u);
  const std::string log = testing::ReadFileBytes(db_.env().LogFolder() + "quizbox.log");
  EXPECT_NE(log.find(" TdmData.DocumentTestTaskCreate: "), std::string::npos) << log;
}

}  // namespace
}  // namespace sorrel
