/*
 * Splits an SQL script into statements by scanning it one character at a time. Comments are
 * dropped. Quoted texts, quoted names and dollar-quoted bodies are copied whole, so a ';' inside
 * them does not split. Each ';' outside them hands the text gathered so far to AddStatement, which
 * trims it and skips it when blank.
 */
#include "refdb/postgres/sql_script.h"

#include <cctype>

#include "db/quoted_sql.h"

namespace sorrel::refdb {
namespace {

bool IsTagChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The dollar-quote tag ("$$", "$body$") that starts at pos, or "" when none does.
std::string_view DollarTag(std::string_view text, size_t pos) {
  // The tag runs over letters, digits and '_' after the '$' and must end in another '$'. "$$" and
  // "$body$" are tags. "$1 " is not, because no closing '$' follows, and "$1$" is rejected by the
  // digit check.
  size_t end = pos + 1;
  while (end < text.size() && IsTagChar(text[end])) ++end;
  if (end >= text.size() || text[end] != '$') return {};
  if (end > pos + 1 && std::isdigit(static_cast<unsigned char>(text[pos + 1]))) return {};  // $1
  return text.substr(pos, end - pos + 1);
}


// Surrounding whitespace is trimmed, so the empty text between ";;" adds no statement.
void AddStatement(std::vector<std::string>& statements, std::string& current) {
  const size_t first = current.find_first_not_of(" \t\r\n");
  if (first != std::string::npos) {
    statements.push_back(current.substr(first, current.find_last_not_of(" \t\r\n") - first + 1));
  }
  current.clear();
}

}  // namespace

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  size_t pos = 0;
  while (pos < script.size()) {
    const char c = script[pos];
    if (c == '-' && script.substr(pos, 2) == "--") {
      const size_t end = script.find('\n', pos);
      // The position stops at the newline, not after it, so the newline itself is still copied and
      // keeps the lines apart.
      pos = end == std::string_view::npos ? script.size() : end;
      continue;
    }
    if (c == '/' && script.substr(pos, 2) == "/*") {
      const size_t end = script.find("*/", pos + 2);
      pos = end == std::string_view::npos ? script.size() : end + 2;
      current += ' ';
      continue;
    }
    if (c == ';') {
      AddStatement(statements, current);
      ++pos;
      continue;
    }
    size_t end = pos + 1;
    if (c == '\'' || c == '"') {
      // The whole quoted run, up to the position SkipQuotedSql returns, is copied in one step.
      end = db::SkipQuotedSql(script, pos, script[pos]);
    } else if (c == '$') {
      const std::string_view tag = DollarTag(script, pos);
      if (!tag.empty()) {
        const size_t close = script.find(tag, pos + tag.size());
        // A body with no closing tag takes the rest of the script, which then becomes the last
        // statement.
        end = close == std::string_view::npos ? script.size() : close + tag.size();
      }
    }
    current.append(script.substr(pos, end - pos));
    pos = end;
  }
  // Text after the last ';' is still kept as a statement.
  AddStatement(statements, current);
  return statements;
}

}  // namespace sorrel::refdb
