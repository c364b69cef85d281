#include "common/connection_string_mask.h"

#include <gtest/gtest.h>

namespace sorrel {
namespace {

TEST(MaskConnectionPasswordsTest, MasksPasswordValuesOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Data Source=/srv/demo.db", "Data Source=/srv/demo.db"},
      {"Provider=SQLOLEDB.1;Password=geheim;User ID=sa", "Provider=SQLOLEDB.1;Password=***;User ID=sa"},
      {"Driver={SQL Server};PWD = {a;b};UID=x", "Driver={SQL Server};PWD = ***;UID=x"},
      {"uid=x; pwd=\"se;cret\"", "uid=x; pwd=***"},
      {"password=last", "password=***"},
      {"cannot open 'Data Source=x;Password=p;' now", "cannot open 'Data Source=x;Password=***;' now"},
      {"OldPassword=keep;MyPwd=keep", "OldPassword=keep;MyPwd=keep"},
      // Quotes and braces as the connection-string reader reads them: doubled closers inside.
      {"Password='Se''cret';UID=x", "Password=***;UID=x"},
      {"Password=\"Se\"\"cret\"", "Password=***"},
      {"PWD={Se}}cret};UID=x", "PWD=***;UID=x"},
      {"PWD='never closed;UID=x", "PWD=***"},
      // Keys after line ends, and keys ending in the word.
      {"Data Source=x;\nPWD=secret", "Data Source=x;\nPWD=***"},
      {"Data Source=x;\r\n  pwd = secret ;a=b", "Data Source=x;\r\n  pwd = *** ;a=b"},
      {"Jet OLEDB:Database Password=secret", "Jet OLEDB:Database Password=***"},
      // Passwords a driver that reads quotes otherwise (ODBC reads none), or past a quote or
      // brace left open, would find.
      {"x='a;Password=inside a value';Pwd=p", "x='a;Password=***;Pwd=***"},
      {"Driver={FreeTDS};Server='db01;UID=u;PWD=geheim;", "Driver={FreeTDS};Server='db01;UID=u;PWD=***;"},
      {"Driver={FreeTDS;PWD=geheim;UID=u", "Driver={FreeTDS;PWD=***;UID=u"},
      {"Server=\"db01;PWD={a;b}}c};UID=u", "Server=\"db01;PWD=***;UID=u"},
      {"Server=x;PWD={never closed;UID=u", "Server=x;PWD=***"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskConnectionPasswords(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace sorrel
