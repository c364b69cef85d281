#include "db/odbc/odbc_connection_string.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "db/connection_string.h"
#include "db/odbc/sql_server_driver.h"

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
       "Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=ULX;UID=u;PWD={a}}b};"
       "Encrypt=No;TrustServerCertificate=Yes"},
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

// The Windows machines a site may have: the driver chosen is the newest SQL Server driver
// installed, whatever else is there; Windows' own "SQL Server" when there is none of them.
TEST(OdbcConnectionStringTest, WindowsTakesTheNewestInstalledSqlServerDriver) {
  const struct {
    std::vector<std::string> installed;
    std::string chosen;
    bool encrypts_by_default;
  } cases[] = {
      {{}, "SQL Server", false},
      {{"SQL Server"}, "SQL Server", false},
      {{"SQL Server", "Microsoft Access Driver (*.mdb, *.accdb)"}, "SQL Server", false},
      {{"SQL Server", "SQL Server Native Client 11.0"}, "SQL Server Native Client 11.0", false},
      {{"SQL Server Native Client 11.0", "ODBC Driver 13 for SQL Server", "SQL Server"},
       "ODBC Driver 13 for SQL Server", false},
      {{"SQL Server", "ODBC Driver 17 for SQL Server"}, "ODBC Driver 17 for SQL Server", false},
      {{"ODBC Driver 17 for SQL Server", "ODBC Driver 18 for SQL Server", "SQL Server"},
       "ODBC Driver 18 for SQL Server", true},
      {{"PostgreSQL Unicode(x64)", "SQLite3 ODBC Driver"}, "SQL Server", false},
  };
  for (const auto& c : cases) {
    const SqlServerDriver driver = ChooseWindowsSqlServerDriver(c.installed);
    EXPECT_EQ(driver.name, c.chosen) << c.installed.size();
    EXPECT_EQ(driver.encrypts_by_default, c.encrypts_by_default) << c.chosen;
    EXPECT_FALSE(driver.needs_client_charset) << c.chosen;
  }
}

// Every key an OLE DB page may hold: carried over under its ODBC name (booleans as Yes/No),
// or dropped on purpose; and encryption as the OLE DB provider had it.
TEST(OdbcConnectionStringTest, CarriesOrDropsEveryOleDbKey) {
  const SqlServerDriver driver17 = ChooseWindowsSqlServerDriver({"ODBC Driver 17 for SQL Server"});
  const SqlServerDriver driver18 = ChooseWindowsSqlServerDriver({"ODBC Driver 18 for SQL Server"});
  const SqlServerDriver builtin = ChooseWindowsSqlServerDriver({});
  const struct {
    std::string given;
    const SqlServerDriver& driver;
    std::string odbc;
  } cases[] = {
      {"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=ulx;Password=pw;"
       "Initial Catalog=ULX;Data Source=SRV01;Workstation ID=WEB01;Application Name=ulx;"
       "Current Language=Deutsch;Auto Translate=True;Packet Size=4096;Connect Timeout=15;"
       "Network Library=dbmssocn;OLE DB Services=-2;Use Procedure for Prepare=1;"
       "Tag with column collation when possible=False",
       driver17,
       "Driver={ODBC Driver 17 for SQL Server};Server=SRV01;Database=ULX;UID=ulx;PWD=pw;"
       "WSID=WEB01;APP=ulx;Language=Deutsch;AutoTranslate=Yes"},
      {"Provider=SQLNCLI11;Server=ag;Database=ULX;Integrated Security=SSPI;"
       "MultiSubnetFailover=True;Application Intent=ReadOnly;MARS Connection=False;"
       "Failover Partner=SRV02;Initial File Name=C:\\data\\ulx.mdf",
       builtin,
       "Driver={SQL Server};Server=ag;Database=ULX;AttachDBFileName=C:\\data\\ulx.mdf;"
       "Failover_Partner=SRV02;ApplicationIntent=ReadOnly;MultiSubnetFailover=Yes;"
       "MARS_Connection=No;Trusted_Connection=Yes"},
      // Driver 18 would encrypt and check the certificate: told to do as the provider did.
      {"Provider=SQLOLEDB;Data Source=srv;User ID=u;Password=p", driver18,
       "Driver={ODBC Driver 18 for SQL Server};Server=srv;UID=u;PWD=p;Encrypt=No;"
       "TrustServerCertificate=Yes"},
      // A page that asks for encryption gets it, with the certificate checked unless it
      // says to trust it; the same words on drivers that do not encrypt by default.
      {"Provider=SQLOLEDB;Data Source=srv;Use Encryption for Data=True", driver18,
       "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=Yes"},
      {"Provider=SQLOLEDB;Data Source=srv;Use Encryption for Data=True;"
       "Trust Server Certificate=True",
       driver17,
       "Driver={ODBC Driver 17 for SQL Server};Server=srv;Encrypt=Yes;TrustServerCertificate=Yes"},
      {"Provider=MSOLEDBSQL;Server=srv;Encrypt=Strict", driver18,
       "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=Strict"},
      {"Provider=SQLOLEDB;Data Source=srv;Use Encryption for Data=False;"
       "Trust Server Certificate=False",
       driver18,
       "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=No;TrustServerCertificate=No"},
      // Linux: FreeTDS, told to speak UTF-8.
      {"Provider=SQLOLEDB;Data Source=srv;Use Encryption for Data=yes", FreeTdsDriver(),
       "Driver={FreeTDS};Server=srv;Encrypt=Yes;ClientCharset=UTF-8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToOdbcConnectionString(c.given, c.driver), c.odbc) << c.given;
  }
}

// The debug log names the driver once per process, at the first OLE DB string.
TEST(OdbcConnectionStringTest, NamesTheChosenDriverOncePerProcess) {
  EXPECT_EQ(FirstDriverChoiceNote("Data Source=/srv/demo.db"), std::nullopt);
  EXPECT_EQ(FirstDriverChoiceNote("Driver={FreeTDS};Server=srv"), std::nullopt);
  EXPECT_EQ(FirstDriverChoiceNote("Provider=SQLOLEDB.1;Data Source=srv"),
            "ODBC driver for the pages' OLE DB strings: FreeTDS");
  EXPECT_EQ(FirstDriverChoiceNote("Provider=SQLOLEDB.1;Data Source=srv"), std::nullopt);
}

// The driver manager's list: the set-up installs psqlODBC, which registers itself with
// unixODBC under this name.
TEST(OdbcConnectionStringTest, ListsTheInstalledDrivers) {
  const std::vector<std::string> drivers = InstalledOdbcDrivers();
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "PostgreSQL Unicode"), drivers.end());
}

}  // namespace
}  // namespace sorrel::db
