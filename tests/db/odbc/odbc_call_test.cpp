// The call text and parameter bindings that SQL Server receives for every stored procedure the
// objects call: the thirteen components of the WebUtls design, and the procedures whose
// parameter lists the event log and the test engine fetch from the server (here: the lists
// the reference database declares, which are the server's).
#include <gtest/gtest.h>

#include <map>

#include "db/odbc/odbc_call.h"
#include "refdb/reference_database.h"
#include "webutls/web_utls_design.h"

namespace sorrel::testing {
namespace {

using db::ParamInfo;
using db::ParamType;
using db::Value;

// Maps an ODBC SQL type constant to the short name used in the expected binding strings, and
// appends the planned column size for the four sized types: SQL_VARCHAR with column_size 17 gives
// "varchar(17)". Any other type prints as "sql type N", so a surprise type fails the comparison
// visibly.
std::string SqlTypeName(const db::ParameterBinding& b) {
  switch (b.sql_type) {
    case SQL_INTEGER: return "integer";
    case SQL_TINYINT: return "tinyint";
    case SQL_SMALLINT: return "smallint";
    case SQL_DOUBLE: return "double";
    case SQL_TYPE_TIMESTAMP: return "timestamp";
    case SQL_VARCHAR: return "varchar(" + std::to_string(b.column_size) + ")";
    case SQL_LONGVARCHAR: return "longvarchar(" + std::to_string(b.column_size) + ")";
    case SQL_VARBINARY: return "varbinary(" + std::to_string(b.column_size) + ")";
    case SQL_LONGVARBINARY: return "longvarbinary(" + std::to_string(b.column_size) + ")";
    default: return "sql type " + std::to_string(b.sql_type);
  }
}

// "out integer" / "in varchar(17)", with " pieces" when the value goes after SQLExecute.
std::string Describe(const db::ParameterBinding& b) {
  // Anything that is neither SQL_PARAM_INPUT nor SQL_PARAM_OUTPUT, such as SQL_PARAM_INPUT_OUTPUT,
  // is written "inout".
  std::string io = b.io_type == SQL_PARAM_INPUT ? "in " : b.io_type == SQL_PARAM_OUTPUT ? "out " : "inout ";
  return io + SqlTypeName(b) + (b.data_at_exec ? " pieces" : "");
}

// The call as the backend sends it: the return value, then the list (values as set).
std::pair<std::string, std::string> Call(const std::string& procedure, std::vector<ParamInfo> params) {
  // The return value goes in front, so every binding list starts with "out integer". The vector is
  // taken by value, so the caller's list stays as it was.
  params.insert(params.begin(), db::ReturnValueParam());
  std::string bindings;
  for (const ParamInfo& param : params) {
    if (!bindings.empty()) bindings += ", ";
    bindings += Describe(db::PlanBinding(param));
  }
  // The placeholder count leaves out the return value. For uspHistory the vector holds 3 entries,
  // OdbcCallText gets 2 and returns "{? = call uspHistory(?,?)}" with the ";1" dropped.
  return {db::OdbcCallText(procedure, params.size() - 1), bindings};
}

// One expected result: the exact call text and the comma-joined binding descriptions that Describe
// produces, in parameter order.
struct ExpectedCall {
  std::string text;
  std::string bindings;  // with every parameter unset (NULL)
};

// The map is keyed by procedure name. uspEventLog;1 appears twice: the design's seven-parameter
// list under a " (design)" key, and the ten-parameter list the server declares under its plain
// name. The static map is built once, on the first call.
const std::map<std::string, ExpectedCall>& ExpectedCalls() {
  static const std::map<std::string, ExpectedCall> calls = {
      {"uspDocumentView;1", {"{? = call uspDocumentView(?,?,?)}",
                             "out integer, in varchar(17), in timestamp, in varchar(50)"}},
      {"uspHistory;1", {"{? = call uspHistory(?,?)}", "out integer, in varchar(20), in varchar(17)"}},
      {"uspPDFView;1", {"{? = call uspPDFView(?,?)}", "out integer, in varchar(17), in timestamp"}},
      {"uspDocumentDraftView;1",
       {"{? = call uspDocumentDraftView(?,?)}", "out integer, in varchar(17), in timestamp"}},
      {"uspDocumentCheckOut;1", {"{? = call uspDocumentCheckOut(?,?,?)}",
                                 "out integer, in varchar(17), in varchar(17), in varchar(1000)"}},
      {"uspDocumentCheckIn_3;1",
       {"{? = call uspDocumentCheckIn_3(?,?,?,?,?)}",
        "out integer, in varchar(17), in tinyint, in varchar(20), in varchar(3000), in varchar(50)"}},
      {"uspDocumentImport;1",
       {"{? = call uspDocumentImport(?,?,?,?,?,?,?)}",
        "out integer, in varchar(17), in varchar(17), in varchar(17), in varchar(255), "
        "in varchar(10), in timestamp, in tinyint"}},
      {"uspEventLog;1 (design)",
       {"{? = call uspEventLog(?,?,?,?,?,?,?)}",
        "out integer, in varchar(17), in varchar(17), in varchar(17), in integer, "
        "in varchar(250), in varchar(50), in varchar(5000)"}},
      {"uspDocumentComment;1",
       {"{? = call uspDocumentComment(?,?,?,?)}",
        "out integer, in varchar(25), in varchar(17), in varchar(17), in varchar(1)"}},
      {"uspServerCreateMail;1",
       {"{? = call uspServerCreateMail(?,?,?,?,?,?,?,?,?)}",
        "out integer, in varchar(17), in integer, in tinyint, in tinyint, in varchar(5000), "
        "in varchar(5000), in varchar(17), in tinyint, in timestamp"}},
      {"uspServerSendMailAddys;1",
       {"{? = call uspServerSendMailAddys(?)}", "out integer, in varchar(17)"}},
      {"uspThumbnails;1", {"{? = call uspThumbnails(?)}", "out integer, in varchar(17)"}},
      {"webTools;1", {"{? = call webTools(?,?,?,?,?)}",
                      "out integer, in integer, in varchar(50), in varchar(17), in varchar(50), in integer"}},
      {"uspEventLog;1",
       {"{? = call uspEventLog(?,?,?,?,?,?,?,?,?,?)}",
        "out integer, in varchar(17), in varchar(17), in varchar(17), in integer, in varchar(250), "
        "in varchar(50), in varchar(5000), in varchar(10), in integer, in varchar(17)"}},
      {"uspDocumentQuestions;1",
       {"{? = call uspDocumentQuestions(?,?,?,?,?)}",
        "out integer, in varchar(50), in varchar(17), in varchar(17), in varchar(17), in double"}},
      {"uspTaskManage;1",
       {"{? = call uspTaskManage(?,?,?,?,?,?,?)}",
        "out integer, in varchar(17), in varchar(17), in varchar(17), in integer, in varchar(50), "
        "in varchar(17), in varchar(17)"}},
      {"uspDocumentTest;1", {"{? = call uspDocumentTest(?,?,?,?)}",
                             "out integer, in integer, in varchar(17), in varchar(17), in varchar(17)"}},
  };
  return calls;
}

// Call descriptions come from the same PlanBinding and OdbcCallText the backend uses. A missing
// key ends only this helper through ASSERT_NE, so the caller's loop goes on with its next
// procedure. The key goes into each message to say which procedure differed.
void ExpectCall(const std::string& key, const std::string& procedure, const std::vector<ParamInfo>& params) {
  const auto expected = ExpectedCalls().find(key);
  ASSERT_NE(expected, ExpectedCalls().end()) << "no expected call for " << key;
  const auto [text, bindings] = Call(procedure, params);
  EXPECT_EQ(text, expected->second.text) << key;
  EXPECT_EQ(bindings, expected->second.bindings) << key;
}

TEST(OdbcCallTest, EveryComponentOfTheWebUtlsDesign) {
  for (const ProcedureDesign& design : WebUtlsProcedureDesigns()) {
    // The spEventLog component calls the same procedure whose list is also fetched, so its key
    // gets " (design)" to pick its own, shorter expectation.
    const std::string key = design.component == "spEventLog" ? design.procedure + " (design)" : design.procedure;
    ExpectCall(key, design.procedure, design.params);
  }
}

TEST(OdbcCallTest, EveryProcedureWhoseParametersAreFetched) {
  // These four names must each be both in the reference procedures and in ExpectedCalls, or the
  // ASSERT below or the one in ExpectCall fails.
  for (const char* name : {"uspEventLog;1", "uspDocumentQuestions;1", "uspTaskManage;1", "uspDocumentTest;1"}) {
    const db::ProcedureDefinition* procedure = refdb::ReferenceProcedures().Find(name);
    ASSERT_NE(procedure, nullptr) << name;
    // The declared list starts with the return value, and Call inserts one itself. Skipping
    // element 0 keeps it from being bound twice.
    const std::vector<ParamInfo> declared(procedure->params.begin() + 1, procedure->params.end());
    ExpectCall(name, name, declared);
  }
}

// The ";1" group number is cut, while a schema prefix and its case stay as given. With zero
// parameters the call has no parentheses at all.
TEST(OdbcCallTest, NamesLoseTheGroupSuffixAndKeepTheSchema) {
  EXPECT_EQ(db::OdbcCallText("dbo.uspHistory;1", 2), "{? = call dbo.uspHistory(?,?)}");
  EXPECT_EQ(db::OdbcCallText("DBO.webTools", 0), "{? = call DBO.webTools}");
  EXPECT_EQ(db::OdbcProcedureName("uspDocumentCheckIn_3;1"), "uspDocumentCheckIn_3");
}

TEST(OdbcCallTest, ValuesDecideTheBindingOfTextsAndBlobs) {
  // Builds an input parameter named "@p" of the given declared type and size, and returns the
  // description of its planned binding.
  auto with = [](ParamType type, int size, Value value) {
    return Describe(db::PlanBinding(ParamInfo{"@p", type, size, db::ParamDirection::kInput, std::move(value)}));
  };
  // The value decides the binding. A declared size of 0 takes the value's length (300 gives
  // varchar(300)). A long text switches to longvarchar sent in pieces. A Blob value binds as
  // binary even on a kText parameter: 3 << 20 is 3145728 bytes, so longvarbinary(3145728) pieces.
  // A NULL binary still gets column size 1.
  const struct {
    std::string description;
    std::string expected;
  } cases[] = {
      {with(ParamType::kText, 17, Value::Text("20150101000000001")), "in varchar(17)"},
      {with(ParamType::kText, 0, Value::Text(std::string(300, 'c'))), "in varchar(300)"},
      {with(ParamType::kText, 0, Value::Text(std::string(9000, 'c'))), "in longvarchar(9000) pieces"},
      {with(ParamType::kText, 0, Value::Blob(std::string(100, '\0'))), "in varbinary(100)"},
      {with(ParamType::kText, 0, Value::Blob(std::string(3 << 20, 'b'))), "in longvarbinary(3145728) pieces"},
      {with(ParamType::kBinary, 0, Value()), "in varbinary(1)"},
      {with(ParamType::kTinyInt, 0, Value::Integer(1)), "in tinyint"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.description, c.expected);
  // An in/out text parameter keeps its declared size 50 even though its value is NULL.
  const ParamInfo output{"@out", ParamType::kText, 50, db::ParamDirection::kInputOutput, Value()};
  EXPECT_EQ(Describe(db::PlanBinding(output)), "inout varchar(50)");
  // The in/out text parameter is bound to a narrow character buffer.
  EXPECT_EQ(db::PlanBinding(output).c_type, SQL_C_CHAR);
}

}  // namespace
}  // namespace sorrel::testing
