// The T-SQL that the components send, on the embedded database.
#include "db/sqlite/tsql_dialect.h"

#include <gtest/gtest.h>

#include "db/sqlite/sqlite_backend.h"
#include "frame/error.h"
#include "support/test_database.h"

namespace sorrel::db {
namespace {

using testing::TestDatabase;

// IsNull in any case becomes ifnull, even with a blank before its parenthesis, and a dbo. prefix
// in any case is dropped. Nothing changes inside single quotes (with '' as an escaped quote),
// double quotes or brackets. Names that only contain the words, such as mydbo or isnullable, stay
// as they are, and so does isnull with no parenthesis after it.
TEST(TsqlDialectTest, TranslatesOutsideQuotedTextOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"select IsNull(PDF,0) from SetGeneral", "select ifnull(PDF,0) from SetGeneral"},
      {"select isNull (count(*),0) from t", "select ifnull (count(*),0) from t"},
      {"select dbo.ContactDisplayName('a','b')", "select ContactDisplayName('a','b')"},
      {"select DBO.f(x) from dbo.t", "select f(x) from t"},
      {"select 'dbo.x IsNull(1,2)' from t", "select 'dbo.x IsNull(1,2)' from t"},
      {"select 'it''s dbo.x', \"dbo.y\", [dbo.z] from t", "select 'it''s dbo.x', \"dbo.y\", [dbo.z] from t"},
      {"select mydbo.x, isnullable, x isnull from t", "select mydbo.x, isnullable, x isnull from t"},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(TranslateTsql(sql), expected);
}

// The demo content supplies the expected rows. GetDate is expected to give one fixed moment, not
// the clock.
TEST(TsqlDialectTest, FunctionsOfTheDatabase) {
  TestDatabase db(TestDatabase::Content::kDemo);
  EXPECT_EQ(db.Scalar("select GetDate()"), "2015-02-04 09:05:03.007");
  EXPECT_EQ(db.Scalar("select IsNull(NULL, 'x')"), "x");
  EXPECT_EQ(db.Scalar("select IsNull(ContactMask, 'x') from Setgeneral where id=1"), "%f %l");
  EXPECT_EQ(db.Scalar("select host_name() as hostname"), MachineHostName());
  EXPECT_EQ(db.Scalar("select dbo.ContactDisplayName('20150101000000001', '%l, %f')"), "Berg, Anna");
  // An empty mask gives first name, then last name.
  EXPECT_EQ(db.Scalar("select dbo.ContactDisplayName('20150101000000001', '')"), "Anna Berg");
  // An unknown contact yields NULL, which IsNull replaces with 'none'.
  EXPECT_EQ(db.Scalar("select IsNull(dbo.ContactDisplayName('nobody', ''), 'none')"), "none");
  // The upper-case names must still find the view and its column.
  EXPECT_EQ(db.Scalar("SELECT SUCHEN FROM VIEWCONTACTS WHERE CONTACTID='20150101000000001'"), "Anna Berg");
}

TEST(TsqlDialectTest, HostNameIsTheWorkstationIdWhenGiven) {
  TestDatabase db;
  // A Workstation ID in the connection string takes the place of the machine's host name.
  db.cn().SetConnectionString(db.connection_string() + ";Workstation ID=WS-7");
  EXPECT_EQ(db.Scalar("select host_name()"), "WS-7");
}

TEST(TsqlDialectTest, ContactNameMasks) {
  // The arguments are the mask, then Anna, Berg, Dr. and QM, filling %f, %l, %t and %d. %% gives
  // one literal percent sign.
  EXPECT_EQ(FormatContactName("%t %f %l (%d) 100%%", "Anna", "Berg", "Dr.", "QM"), "Dr. Anna Berg (QM) 100%");
  // With an empty first name the default mask yields the last name alone, with no leading blank.
  EXPECT_EQ(FormatContactName("", "", "Berg", "", ""), "Berg");
  // An unknown placeholder stays as written.
  EXPECT_EQ(FormatContactName("%x", "a", "b", "", ""), "%x");
}

}  // namespace
}  // namespace sorrel::db
