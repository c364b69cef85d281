/*
 * Tests Tdm through Put, Get and Call by member name against a demo database, the way a page
 * drives it. The page first puts ConStr and the ids, then calls TestPerform, TestResult,
 * QuestionSave or zuka and reads the properties back. Without ConStr every call throws
 * BoundaryError, while the ConStr put itself never does. TestID17 and the score properties read
 * back what the last load found. Counting DocumentEvents rows tells which calls store a result.
 */
#include "quizbox/dm.h"

#include <gtest/gtest.h>

#include <string>

#include "common/debug_log.h"
#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

using testing::TestDatabase;

constexpr const char* kAnna = "20150101000000001";  // run 1, in progress
constexpr const char* kHandbook = "20150201000000001";
constexpr const char* kHandbookTest = "20150301000000001";

class DmTest : public ::testing::Test {
 protected:
  // db_ is declared before dm_, so the database and its env exist when dm_ is built from them.
  DmTest() : dm_(db_.env()) {}

  // The page's puts for a run of the handbook test.
  void Connect(double test_id, const std::string& test_id17) {
    dm_.Put("ConStr", Variant::Text(db_.connection_string()));
    dm_.Put("UserID", Variant::Text(kAnna));
    dm_.Put("DocumentID", Variant::Text(kHandbook));
    dm_.Put("TestID", Variant::Double(test_id));
    dm_.Put("TestID17", Variant::Text(test_id17));
  }

  Variant Perform(Args& args) {
    // The -5 in the fifth argument is a marker that shows whether the call wrote that out value.
    args = {Variant::Text("in"), Variant(), Variant(), Variant(), Variant::Int32(-5)};
    return dm_.Call("TestPerform", args);
  }

  // The count comes back as text, compared against "0", "1" and so on.
  std::string Events() { return db_.Scalar("select count(*) from DocumentEvents"); }

  TestDatabase db_{TestDatabase::Content::kDemo};
  Tdm dm_;
};

TEST(TestDateTextTest, DayMonthTwoDigitYearAndTime) {
  // The argument is a day number with the time as its fraction. Day 0 is 30.12.1899, shown with a
  // two-digit year, and 36526.5 is half a day past 01.01.2000, so 12:00:00.
  EXPECT_EQ(TestDateText(0), "30.12.99 00:00:00");
  EXPECT_EQ(TestDateText(42039.378507025464), "04.02.15 09:05:03");
  EXPECT_EQ(TestDateText(36526.5), "01.01.00 12:00:00");
}

TEST_F(DmTest, WithoutConStrEveryMethodFailsAndConStrNeverDoes) {
  Args args;
  EXPECT_THROW(Perform(args), BoundaryError);
  EXPECT_EQ(args[4], Variant::Int32(-5)) << "out values untouched";
  Args none;
  EXPECT_THROW(dm_.Call("TestResult", none), BoundaryError);
  Args save{Variant::Int32(4), Variant::Text("ON1")};
  try {
    dm_.Call("QuestionSave", save);
    ADD_FAILURE() << "QuestionSave without a connection";
  } catch (const BoundaryError& e) {
    EXPECT_NE(e.description().find("ConStr"), std::string::npos) << e.description();
  }
  // The ConStr put is not checked and reads back exactly as given.
  EXPECT_NO_THROW(dm_.Put("ConStr", Variant::Text("Driver={SQL Server};Pwd=geheim")));
  EXPECT_EQ(dm_.Get("ConStr"), Variant::Text("Driver={SQL Server};Pwd=geheim"));
}

TEST_F(DmTest, ReadBacksShowWhatThePageSetOrWhatTheLastLoadFound) {
  Connect(2, "");  // Ben's completed run, asked for by Anna
  dm_.Put("TestID17", Variant::Text(kHandbookTest));
  // A put alone does not change what TestID17 reads; only a load does.
  EXPECT_EQ(dm_.Get("TestID17"), Variant::Text("")) << "before any load";
  dm_.Put("TestID17", Variant::Text(""));

  // TestID takes only numbers, so this put throws and TestID stays 2.
  EXPECT_THROW(dm_.Put("TestID", Variant::Text("zwei")), BoundaryError);
  Args none;
  // TestResult loads run 2 and answers empty. UserID still reads the value the page put, not the
  // run's owner.
  EXPECT_EQ(dm_.Call("TestResult", none), Variant());
  EXPECT_EQ(dm_.Get("TestID17"), Variant::Text(kHandbookTest)) << "found in the run's row";
  EXPECT_EQ(dm_.Get("UserID"), Variant::Text(kAnna)) << "not the run's owner";
  EXPECT_EQ(dm_.Get("SumFragen"), Variant::Int32(10)) << "TestID 2 kept";
  EXPECT_EQ(dm_.Get("SumKorrekt"), Variant::Int32(9));
  EXPECT_EQ(dm_.Get("TestPassed"), Variant::Text("Bestanden"));
  EXPECT_EQ(dm_.Get("TestQuota"), Variant::Int32(80));
  EXPECT_EQ(dm_.Get("TestStart"), Variant::Text("04.02.15 09:05:03"));
  EXPECT_EQ(dm_.Get("ValidTo"), Variant::Text("31.12.30 00:00:00"));
  EXPECT_EQ(Events(), "0") << "TestResult stores nothing";
}

TEST_F(DmTest, TestPerformWithAnOpenQuestionDoesNotScore) {
  Connect(0, kHandbookTest);
  Args args;
  // With an open question, TestPerform answers empty and fills the question, its first answer and
  // 4 in place of the -5 marker.
  EXPECT_EQ(Perform(args), Variant());
  EXPECT_EQ(args[0], Variant::Text("What is checked out?"));
  EXPECT_EQ(args[1], Variant::Text("A copy to edit"));
  EXPECT_EQ(args[4], Variant::Int32(4));
  EXPECT_EQ(dm_.Get("QuestionCurrent"), Variant::Int32(1));
  EXPECT_EQ(dm_.Get("TestPassed"), Variant::Text("Nicht berechnet"));
  // The score stays "Nicht berechnet", and SumKorrekt counts only the right answers before the
  // open question.
  EXPECT_EQ(dm_.Get("SumKorrekt"), Variant::Int32(2));
}

TEST_F(DmTest, ACompletedRunIsStoredAgainOnEveryCall) {
  // Skipped on the server database, whose clock the test cannot set.
  if (db_.OnPostgres()) GTEST_SKIP() << TestDatabase::kServerClock;
  Connect(2, "");
  for (int call = 1; call <= 2; ++call) {
    Args args;
    // Each call on the completed run answers "OK" with the result page's address and stores one
    // more event.
    EXPECT_EQ(Perform(args), Variant::Text("OK"));
    EXPECT_EQ(args[0], Variant::Text("document-test-result.asp?docid=20150201000000001&testid=2"));
    EXPECT_EQ(args[1], Variant::Text(""));
    EXPECT_EQ(args[4], Variant::Int32(0));
    EXPECT_EQ(Events(), std::to_string(call));
  }
  EXPECT_EQ(dm_.Get("TestFinished"), Variant::Int32(1));
  EXPECT_EQ(dm_.Get("TestEnd"), Variant::Text("04.02.15 09:05:03"));

  // zuka stores too, whatever its argument.
  for (int32_t in1 : {7, 0}) {
    Args args{Variant::Int32(in1)};
    EXPECT_EQ(dm_.Call("zuka", args), Variant());
    EXPECT_EQ(dm_.Get("TestPassed"), Variant::Text("Bestanden"));
  }
  EXPECT_EQ(Events(), "4");
}

TEST_F(DmTest, AResultEventThatCannotBeWrittenIsLogged) {
  // A NUL in the IP would cut the event's statement short: it is refused, and the loss logged.
  Connect(2, "");
  // The length 9 keeps the trailing NUL, which a plain char* constructor would cut off.
  dm_.Put("IP", Variant::Text(std::string("10.0.0.1\0", 9)));
  Args args;
  EXPECT_EQ(Perform(args), Variant::Text("OK"));
  EXPECT_EQ(Events(), "0");
  // The loss is written to the env's log folder under kQuizboxLogName.
  const std::string log = testing::ReadFileBytes(db_.env().LogFolder() + kQuizboxLogName);
  EXPECT_NE(log.find(" not written: The statement text holds a NUL character"), std::string::npos) << log;
}

}  // namespace
}  // namespace sorrel
