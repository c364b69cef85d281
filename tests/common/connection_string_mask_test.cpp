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
  };
  for (const auto& c : cases) EXPECT_EQ(MaskConnectionPasswords(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace sorrel
