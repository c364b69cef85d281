/*
 * Checks the connection string parser: keys match regardless of case and surrounding blanks, and a
 * later duplicate key wins. Values may be quoted with single or double quotes, doubled to escape,
 * or with braces, where a doubled closing brace escapes.
 */
#include "db/connection_string.h"

#include <gtest/gtest.h>

namespace sorrel::db {
namespace {

TEST(ConnectionStringTest, ValuesAsWritten) {
  const struct {
    const char* text;
    const char* key;
    // An unclosed quote runs to the end of the text, and text after a closing quote up to the
    // semicolon is appended and trimmed, so 'a'b c gives "ab c"; parts without '=' or with an
    // empty key are dropped.
    const char* value;  // nullptr: the key is absent
  } cases[] = {
      {"Data Source=/srv/demo.db", "data source", "/srv/demo.db"},
      {"  Data Source  =  /srv/demo.db  ;", "DATA SOURCE", "/srv/demo.db"},
      {"Data Source=\"/srv/a;b.db\";Provider=SQLite", "Data Source", "/srv/a;b.db"},
      {"Data Source=\"/srv/a;b.db\";Provider=SQLite", "Provider", "SQLite"},
      {"Password='Se''cret'", "Password", "Se'cret"},
      {"Password=\"Se\"\"cret\"", "Password", "Se\"cret"},
      {"PWD={Se}}cret;x}", "pwd", "Se}cret;x"},
      {"Password=''", "Password", ""},
      {"Password='open;rest=1", "Password", "open;rest=1"},
      {"Password='a'b c ;x=1", "Password", "ab c"},
      {"Name=it's;x=1", "Name", "it's"},
      {"a=1;\r\nDSN=odbc", "DSN", "odbc"},
      {"a=first;A=last", "a", "last"},
      {"no equals;=empty key;b=2", "no equals", nullptr},
      {"no equals;=empty key;b=2", "b", "2"},
      {"Driver={SQL Server};Server=db", "Driver", "SQL Server"},
  };
  for (const auto& c : cases) {
    const ConnectionString parts(c.text);
    if (c.value == nullptr) {
      EXPECT_FALSE(parts.Has(c.key)) << c.text;
    } else {
      EXPECT_EQ(parts.Get(c.key).value_or("<absent>"), c.value) << c.text;
    }
  }
}

TEST(ConnectionStringTest, PartsKnowWhereTheirValuesStand) {
  const std::string text = "a = 'x;y' ;\nb={c}}d}  ;e=plain  ";
  const std::vector<ConnectionStringPart> parts = SplitConnectionString(text);
  ASSERT_EQ(parts.size(), 3u);
  const char* raw[] = {"'x;y'", "{c}}d}", "plain"};
  for (size_t i = 0; i < parts.size(); ++i) {
    // value_begin and value_end span the raw value with its quotes or braces but without the
    // blanks around it.
    EXPECT_EQ(text.substr(parts[i].value_begin, parts[i].value_end - parts[i].value_begin), raw[i]);
  }
  EXPECT_EQ(parts[1].key, "b");
  EXPECT_EQ(parts[1].value, "c}d");
}

}  // namespace
}  // namespace sorrel::db
