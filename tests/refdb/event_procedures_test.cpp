/*
 * Tests "uspEventLog;1" on the demo database: the order of its declared parameters, the
 * DocumentEvents row it writes, and its failure on a repeated event ID. LogEvent runs the
 * procedure with ten fixed values, set by position after Refresh fetches the parameter list. Row
 * reads the written row back as pipe-joined text. Dated appends the expected creation time only on
 * the embedded database, whose test clock sets it, so the same expectations hold on PostgreSQL.
 */
#include <gtest/gtest.h>

#include "db/stored_proc.h"
#include "frame/ascii_case.h"
#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel::refdb {
namespace {

using db::Value;
using testing::TestDatabase;

class EventLogTest : public ::testing::Test {
 protected:
  // Runs "uspEventLog;1" as the shared event log does: parameters fetched, set by position.
  int32_t LogEvent(const std::string& event_id, const std::string& document_id) {
    db::StoredProc proc(db_.cn(), "uspEventLog;1");
    proc.Refresh();
    const Value values[] = {Value::Text(event_id), Value::Text("20150101000000001"),
                            Value::Text(document_id), Value::Integer(5), Value::Text("approved"),
                            Value::Text("ABCDEF"), Value::Text("notes"), Value::Text("Web"),
                            Value::Integer(30), Value::Text("20150101000000002")};
    // Positions start at 1 because position 0 holds @RETURN_VALUE.
    for (int i = 0; i < 10; ++i) proc.SetParam(i + 1, values[i]);
    proc.Execute();
    return proc.ReturnValue();
  }

  // The row; its date only where it comes from the test's clock (the embedded database: on a
  // server, the server's clock dates it).
  std::string Row(const std::string& event_id) {
    return db_.Rows(std::string("select DocumentID, ContactID, EventDescription, EventType, Version, "
                                "Hash, Extension, EventNotes, Source, NextAction, IDExtendedApprover") +
                        (db_.OnPostgres() ? "" : ", CreatedOn") +
                        " from DocumentEvents where EventID = '" + event_id + "'",
                    "|", "");
  }
  std::string Dated(const std::string& row) {
    // The fixed time comes from the test clock. On PostgreSQL the column is not selected, so
    // nothing is appended.
    return db_.OnPostgres() ? row : row + "|2015-02-04 09:05:03.007";
  }

  TestDatabase db_{TestDatabase::Content::kDemo};
};

TEST_F(EventLogTest, DeclaresItsParametersInTheOrderTheCallersUse) {
  db::StoredProc proc(db_.cn(), "uspEventLog;1");
  proc.Refresh();
  // Eleven entries: the return value plus the ten parameters that LogEvent sets.
  ASSERT_EQ(proc.ParamCount(), 11);
  const char* names[] = {"@RETURN_VALUE", "@EventID", "@ContactID", "@DocumentID", "@EventType", "@y",
                         "@hash", "@EventNotes", "@Source", "@NextAction", "@IDExtendedApprover"};
  // A server that folds names (PostgreSQL) reports them in lower case; callers find
  // parameters without regard to case.
  for (int i = 0; i < 11; ++i) EXPECT_TRUE(EqualsIgnoringCase(proc.Param(i).name, names[i])) << names[i];
}

TEST_F(EventLogTest, WritesTheEventRowWithTheDocumentsVersionAndExtension) {
  // Version 3, set on the document, must appear in the event row together with the document's
  // extension ".txt". EventType 5 and "approved" land in EventType and EventDescription.
  db_.Exec("update Documents set ULXVersNr = 3 where DocumentID = '20150201000000001'");
  EXPECT_EQ(LogEvent("20150301000000001", "20150201000000001"), 0);
  EXPECT_EQ(Row("20150301000000001"),
            Dated("20150201000000001|20150101000000001|approved|5|3|ABCDEF|.txt|notes|Web|30|"
                  "20150101000000002"));
}

TEST_F(EventLogTest, ADocumentWithoutVersionIsLoggedWithVersionOne) {
  // An unknown document ID is still logged, with Version 1 and an empty Extension.
  EXPECT_EQ(LogEvent("20150301000000002", "20159999999999999"), 0);
  EXPECT_EQ(Row("20150301000000002"),
            Dated("20159999999999999|20150101000000001|approved|5|1|ABCDEF||notes|Web|30|"
                  "20150101000000002"));
}

TEST_F(EventLogTest, ADuplicateEventIdFails) {
  LogEvent("20150301000000003", "20150201000000001");
  // The first call stores the row, so the second call with the same EventID throws DatabaseError.
  EXPECT_THROW(LogEvent("20150301000000003", "20150201000000001"), DatabaseError);
}

}  // namespace
}  // namespace sorrel::refdb
