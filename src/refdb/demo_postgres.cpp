/*
 * Turns the demo rows into PostgreSQL statements with every value written inline as a literal.
 * PostgresDemoRows implements DemoRows by rendering each Insert and Exec call as SQL text.
 * WriteDemoRows fills it, and Take hands the list back. Each identity sequence is then moved past
 * the ids the rows wrote. The same list becomes a BEGIN/COMMIT script for psql, or goes to
 * CreatePostgresReferenceDatabase to build the database in one transaction.
 */
#include "refdb/demo_postgres.h"

#include <cstdio>

#include "common/sql_quote.h"
#include "db/connection.h"
#include "frame/ascii_case.h"
#include "refdb/demo_rows.h"
#include "refdb/postgres/postgres_reference_database.h"

namespace sorrel::refdb {
namespace {

using db::Value;

// The identity columns of the reference database (postgres/schema.sql).
constexpr const char* kIdentityColumns[][2] = {
    {"DocumentFunctions", "ID"},           {"DocumentComments", "CommentID"},
    {"DocumentMailAddys", "ID"},           {"DocumentTestQuestions", "QuestionID"},
    {"DocumentTest", "TestID"},            {"DocumentTestAnswers", "AnswerID"},
};

// Integers are written in decimal. Floats get 17 significant digits so the double comes back
// unchanged. Null becomes the keyword NULL.
std::string Literal(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kNull: return "NULL";
    case Value::Kind::kInteger: return std::to_string(value.AsInt64());
    case Value::Kind::kFloat: {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", value.AsFloat());
      return text;
    }
    // Each byte becomes two lower-case hex digits in a bytea escape literal. For example, the
    // bytes 0x1F 0xA0 become '\x1fa0'::bytea, and an empty blob becomes '\x'::bytea.
    case Value::Kind::kBlob: {
      static const char kHex[] = "0123456789abcdef";
      std::string out = "'\\x";
      for (unsigned char c : value.bytes()) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      return out + "'::bytea";
    }
    case Value::Kind::kText:
    // Date-times are sent in their text form and quoted exactly like text.
    case Value::Kind::kDateTime: break;  // "yyyy-mm-dd hh:nn:ss.zzz"
  }
  return Quoted(value.AsText());
}

class PostgresDemoRows final : public DemoRows {
 public:
  // Column names go into the statement unquoted, and the values follow in the same order as the
  // names.
  void Insert(const std::string& table, const Columns& columns) override {
    std::string names;
    std::string values;
    for (const auto& [name, value] : columns) {
      names += (names.empty() ? "" : ", ") + name;
      values += (values.empty() ? "" : ", ") + Literal(value);
    }
    statements_.push_back("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
  }
  // Each '?' is replaced, left to right, by the literal of the next bind. For example, "UPDATE T
  // SET A = ? WHERE B = ?" with binds 5 and 7 gives "UPDATE T SET A = 5 WHERE B = 7". Once the
  // binds run out, any further '?' is copied as is.
  void Exec(const std::string& sql, const std::vector<Value>& binds) override {
    std::string out;
    size_t next = 0;
    for (char c : sql) {
      if (c == '?' && next < binds.size()) {
        out += Literal(binds[next++]);
      } else {
        out += c;
      }
    }
    statements_.push_back(out);
  }
  // Take moves the list out, so the writer's own list should not be relied on afterwards.
  std::vector<std::string> Take() { return std::move(statements_); }

 private:
  std::vector<std::string> statements_;
};

}  // namespace

std::vector<std::string> PostgresDemoStatements(Env& env) {
  PostgresDemoRows rows;
  WriteDemoRows(rows, env);
  std::vector<std::string> statements = rows.Take();
  // setval with false makes the next nextval return the value given. If the highest ID is 12, the
  // next generated id is 13; an empty table starts at 1.
  for (const auto& [table, column] : kIdentityColumns) {
    // pg_get_serial_sequence takes the column's name as stored: in lower case.
    statements.push_back(std::string("SELECT setval(pg_get_serial_sequence('") + table + "', '" +
                         LowerAscii(column) + "'), coalesce(max(" + column + "), 0) + 1, false) FROM " +
                         table);
  }
  return statements;
}

std::string PostgresDemoScript(Env& env) {
  std::string script =
      "-- The demo rows of the reference database (written by sorrel-host demo-db --sql).\n"
      "-- Run into a database made with schema.sql, compatibility.sql and procedures.sql.\n"
      "BEGIN;\n";
  for (const std::string& statement : PostgresDemoStatements(env)) script += statement + ";\n";
  return script + "COMMIT;\n";
}

void CreatePostgresDemoDatabase(db::Connection& cn, Env& env) {
  CreatePostgresReferenceDatabase(cn, PostgresDemoStatements(env));
}

}  // namespace sorrel::refdb
