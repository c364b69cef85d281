// Splitting the PostgreSQL scripts into statements as psql sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ascii_case.h"
#include "refdb/postgres/postgres_reference_database.h"
#include "refdb/postgres/sql_script.h"
#include "refdb/reference_database.h"

namespace sorrel::refdb {
namespace {

// Semicolons inside single or double quotes, inside dollar-quoted bodies (plain or tagged) or
// inside comments do not split. "$1" is a parameter, not an opening quote. Empty statements
// disappear, and text after an unclosed quote is kept, trimmed, as the last statement.
TEST(SqlScriptTest, SplitsAtSemicolonsOutsideQuotesBodiesAndComments) {
  const struct {
    const char* script;
    std::vector<std::string> statements;
  } cases[] = {
      {"SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
      {"SELECT 'a;b'; SELECT \"x;y\" FROM t;", {"SELECT 'a;b'", "SELECT \"x;y\" FROM t"}},
      {"SELECT 'it''s; fine';", {"SELECT 'it''s; fine'"}},
      {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql; SELECT f()",
       {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql", "SELECT f()"}},
      {"DO $body$ BEGIN PERFORM 1; END $body$;", {"DO $body$ BEGIN PERFORM 1; END $body$"}},
      {"SELECT $1; SELECT 2", {"SELECT $1", "SELECT 2"}},  // a parameter, no dollar quote
      {"-- a comment; with a semicolon\nSELECT 1; /* another; */ SELECT 2",
       {"SELECT 1", "SELECT 2"}},
      {" ;\n; -- only comments\n", {}},
      {"SELECT 'never closed; ", {"SELECT 'never closed;"}},  // the rest, trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(SplitSqlScript(c.script), c.statements) << c.script;
}

// The procedures of procedures.sql are the embedded database's: the same names, and the same
// parameters in the same order (names compared without regard to case).
TEST(SqlScriptTest, ThePostgresProceduresDeclareTheEmbeddedProceduresParameters) {
  // Counts the matched procedures so that the total can be compared with the size of the embedded
  // set at the end.
  size_t procedures = 0;
  for (const std::string& statement : PostgresReferenceStatements()) {
    const std::string create = "CREATE FUNCTION ";
    // Only statements that begin with "CREATE FUNCTION " are read. The name runs up to the first
    // "(".
    if (statement.rfind(create, 0) != 0) continue;
    const size_t open = statement.find('(');
    const std::string name = statement.substr(create.size(), open - create.size());
    if (name.rfind("sorrel_", 0) == 0 || name.find('.') != std::string::npos) continue;  // helpers
    if (name == "isnull" || name == "getdate" || name == "host_name") continue;      // T-SQL functions
    SCOPED_TRACE(name);
    const db::ProcedureDefinition* embedded = ReferenceProcedures().Find(name + ";1");
    ASSERT_NE(embedded, nullptr);
    ++procedures;
    std::vector<std::string> params;
    // The parameter list lies between the first "(" and the next ")". Each entry's first word,
    // after leading spaces and newlines, is its name, prefixed with "@". For example, "docid text,
    // x int" yields "@docid" and "@x".
    const std::string list = statement.substr(open + 1, statement.find(')', open) - open - 1);
    for (size_t at = 0; at < list.size();) {
      const size_t start = list.find_first_not_of(" \n", at);
      if (start == std::string::npos) break;
      params.push_back("@" + list.substr(start, list.find(' ', start) - start));
      const size_t comma = list.find(',', start);
      at = comma == std::string::npos ? list.size() : comma + 1;
    }
    // The embedded list has one more entry, its first, which the loop below skips.
    ASSERT_EQ(params.size() + 1, embedded->params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      EXPECT_TRUE(EqualsIgnoringCase(params[i], embedded->params[i + 1].name)) << params[i];
    }
  }
  EXPECT_EQ(procedures, ReferenceProcedures().size());
}

}  // namespace
}  // namespace sorrel::refdb
