#include "db/odbc/odbc_connection_string.h"

#include <gtest/gtest.h>

#include "db/connection_string.h"

namespace sorrel::db {
namespace {

TEST(OdbcConnectionStringTest, MapsTheFormsThePagesSend) {
  const struct {
    std::string given;
    std::string odbc;
  } cases[] = {
      {"Provider=SQLOLEDB.1;Password=geheim;Persist Security Info=True;User ID=ulx;"
       "Initial Catalog=ULX;Data Source=SRV01\\SQL2019;Workstation ID=WEB01",
       "Driver={FreeTDS};Server=SRV01\\SQL2019;Database=ULX;UID=ulx;PWD=geheim;WSID=WEB01;"
       "ClientCharset=UTF-8"},
      {"Provider=SQLNCLI11;Data Source=db.example.org,1433;Initial Catalog=ULX;"
       "Integrated Security=SSPI",
       "Driver={FreeTDS};Server=db.example.org,1433;Database=ULX;Trusted_Connection=Yes;"
       "ClientCharset=UTF-8"},
      {"Provider=MSOLEDBSQL;Server=srv;Database=ULX;UID=u;PWD=\"a}b\"",
       "Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=ULX;UID=u;PWD={a}}b}"},
      {"Provider=SQLOLEDB;Data Source=srv;User ID=u;Password='p;w''s'",
       "Driver={FreeTDS};Server=srv;UID=u;PWD={p;w's};ClientCharset=UTF-8"},
      {"Driver={FreeTDS};Server=srv;Database=ULX;UID=u;PWD={a;b}",
       "Driver={FreeTDS};Server=srv;Database=ULX;UID=u;PWD={a;b}"},
      {"DSN=ulx;Workstation ID=WEB02", "DSN=ulx;Workstation ID=WEB02;WSID=WEB02"},
      {"DSN=ulx;WSID=A;Workstation ID=B", "DSN=ulx;WSID=A;Workstation ID=B"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToOdbcConnectionString(c.given), c.odbc) << c.given;
}

TEST(OdbcConnectionStringTest, ValuesThatWouldBreakTheStringAreBraced) {
  EXPECT_EQ(OdbcAttributeValue("plain"), "plain");
  EXPECT_EQ(OdbcAttributeValue("a;b"), "{a;b}");
  EXPECT_EQ(OdbcAttributeValue("x}y"), "{x}}y}");
  EXPECT_EQ(OdbcAttributeValue(" lead"), "{ lead}");
}

TEST(OdbcConnectionStringTest, KnowsWhichStringsAreForOdbcAndTheirPassword) {
  EXPECT_TRUE(NamesOdbcDatabase(ConnectionString("Driver={FreeTDS};Server=x")));
  EXPECT_TRUE(NamesOdbcDatabase(ConnectionString("dsn=ulx")));
  EXPECT_TRUE(NamesOdbcDatabase(ConnectionString("Provider=sqloledb.1;Data Source=x")));
  EXPECT_FALSE(NamesOdbcDatabase(ConnectionString("Data Source=/srv/demo.db")));
  EXPECT_FALSE(NamesOdbcDatabase(ConnectionString("Provider=SQLite;Data Source=/srv/demo.db")));
  EXPECT_EQ(ConnectionSecret(ConnectionString("Provider=SQLOLEDB;Password=s3cret;User ID=u")), "s3cret");
  EXPECT_EQ(ConnectionSecret(ConnectionString("DSN=x;pwd=abc")), "abc");
}

}  // namespace
}  // namespace sorrel::db
