/*
 * Rewrites T-SQL statement text for SQLite and supplies the scalar functions the statements call.
 * TranslateTsql walks the text one character at a time and copies quoted parts unchanged. It drops
 * "dbo." and renames the function isnull to ifnull only where a name begins. GetDate and host_name
 * read the TsqlFunctionContext given at registration. ContactDisplayName runs its own query on the
 * calling connection and formats the row through FormatContactName, which the tests of a mask can
 * also call directly.
 */
#include "db/sqlite/tsql_dialect.h"

#include <cctype>

#include "frame/ascii_case.h"
#include "db/date_time.h"
#include "db/quoted_sql.h"
#include "db/sqlite/sqlite_handles.h"
#include "frame/env.h"

namespace sorrel::db {
namespace {

// Letters, digits, '_', '@', '#', '$' and any byte of a multibyte UTF-8 sequence count as part of
// a name, so a word inside "@dbo" or "myisnull" is never taken to start a keyword.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Case-insensitive match of word at pos; a word running past the text's end does not match.
bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view word) {
  return text.size() - pos >= word.size() && EqualsIgnoringCase(text.substr(pos, word.size()), word);
}

// Position after the quoted part that starts at pos (a doubled closing quote stays inside).
size_t SkipQuoted(std::string_view sql, size_t pos) {
  // A bracketed name closes with ']', and a quoted literal or name closes with the quote that
  // opened it.
  return SkipQuotedSql(sql, pos, sql[pos] == '[' ? ']' : sql[pos]);
}

// True when a call parenthesis follows pos, blanks allowed between.
bool CallFollows(std::string_view sql, size_t pos) {
  while (pos < sql.size() && std::isspace(static_cast<unsigned char>(sql[pos]))) ++pos;
  return pos < sql.size() && sql[pos] == '(';
}

std::string Text(sqlite3_value* value) {
  const auto* text = sqlite3_value_text(value);
  // A NULL argument reads as an empty string.
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

void GetDateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  auto* context = static_cast<TsqlFunctionContext*>(sqlite3_user_data(ctx));
  // The clock is read once per call, through the Env, so a test Env can fix the time.
  const std::string now = FormatIsoDateTime(context->env->Now());
  sqlite3_result_text(ctx, now.c_str(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

void HostNameFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  auto* context = static_cast<TsqlFunctionContext*>(sqlite3_user_data(ctx));
  const std::string& name = context->host_name;
  sqlite3_result_text(ctx, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

// ContactDisplayName(contactid, mask): NULL when the contact does not exist.
void ContactDisplayNameFunction(sqlite3_context* ctx, int, sqlite3_value** args) {
  // Runs on the connection that called the function, so it sees that connection's open
  // transaction.
  sqlite3* db = sqlite3_context_db_handle(ctx);
  sqlite3_stmt* raw = nullptr;
  const char* sql =
      "SELECT Firstname, Lastname, Title, Department FROM Contacts WHERE ContactID = ?";
  // The statement is prepared for every call and not kept; a prepare error becomes the SQL
  // function's error.
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    return;
  }
  // Owned from here on, so it is finalized on every return below.
  StatementHandle statement(raw);
  sqlite3_bind_value(raw, 1, args[0]);
  const int rc = sqlite3_step(raw);
  // No row for the id gives NULL rather than an empty name.
  if (rc == SQLITE_DONE) {
    sqlite3_result_null(ctx);
    return;
  }
  if (rc != SQLITE_ROW) {
    sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    return;
  }
  // A NULL column contributes an empty string to the name.
  auto column = [raw](int i) {
    const auto* text = sqlite3_column_text(raw, i);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
  };
  const std::string name = FormatContactName(Text(args[1]), column(0), column(1), column(2), column(3));
  sqlite3_result_text(ctx, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string TranslateTsql(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  size_t pos = 0;
  while (pos < sql.size()) {
    const char c = sql[pos];
    // Quoted literals and names are copied whole, so "dbo." or isnull inside them is left as
    // written.
    if (c == '\'' || c == '"' || c == '[') {
      const size_t end = SkipQuoted(sql, pos);
      out.append(sql.substr(pos, end - pos));
      pos = end;
      continue;
    }
    // Only at a word's start: in "xdbo.T" the "dbo." stays, since 'x' is a name character.
    const bool word_start = pos == 0 || !IsNameChar(sql[pos - 1]);
    // Example: "select a from dbo.Items" becomes "select a from Items".
    if (word_start && StartsWithNoCase(sql, pos, "dbo.")) {
      pos += 4;
      continue;
    }
    // Both ends are checked: "isnullx(" is left alone, and "isnull" as a column name without a
    // following '(' stays. Example: "IsNull (x, 0)" becomes "ifnull (x, 0)".
    if (word_start && StartsWithNoCase(sql, pos, "isnull") &&
        (pos + 6 == sql.size() || !IsNameChar(sql[pos + 6])) && CallFollows(sql, pos + 6)) {
      out.append("ifnull");
      pos += 6;
      continue;
    }
    out.push_back(c);
    ++pos;
  }
  return out;
}

void RegisterTsqlFunctions(sqlite3* db, TsqlFunctionContext* context) {
  CheckSqlite(db, sqlite3_create_function_v2(db, "GetDate", 0, SQLITE_UTF8, context,
                                             GetDateFunction, nullptr, nullptr, nullptr));
  CheckSqlite(db, sqlite3_create_function_v2(db, "host_name", 0, SQLITE_UTF8, context,
                                             HostNameFunction, nullptr, nullptr, nullptr));
  // ContactDisplayName takes no user data; it finds its connection through the context handle
  // instead.
  CheckSqlite(db, sqlite3_create_function_v2(db, "ContactDisplayName", 2, SQLITE_UTF8, nullptr,
                                             ContactDisplayNameFunction, nullptr, nullptr, nullptr));
}

std::string FormatContactName(std::string_view mask, const std::string& first_name,
                              const std::string& last_name, const std::string& title,
                              const std::string& department) {
  // Example: mask "%l, %f" with first "Ann" and last "Lee" gives "Lee, Ann"; an empty mask gives
  // "Ann Lee".
  if (mask.empty()) mask = "%f %l";
  std::string out;
  for (size_t i = 0; i < mask.size(); ++i) {
    // A '%' as the mask's last character is copied as it stands.
    if (mask[i] != '%' || i + 1 == mask.size()) {
      out.push_back(mask[i]);
      continue;
    }
    switch (mask[++i]) {
      case 'f': out += first_name; break;
      case 'l': out += last_name; break;
      case 't': out += title; break;
      case 'd': out += department; break;
      case '%': out.push_back('%'); break;
      // An unknown code such as "%x" is kept in the output as both characters.
      default:
        out.push_back('%');
        out.push_back(mask[i]);
    }
  }
  // Only spaces are trimmed, so an empty field such as a missing first name leaves no leading
  // blank; a result of spaces alone becomes empty.
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace sorrel::db
