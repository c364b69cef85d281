// The ODBC driver that the pages' OLE DB strings for SQL Server are sent to.
//
// The pages write OLE DB strings ("Provider=SQLOLEDB.1;Data Source=...") into ConStr. ODBC
// has no providers, so the string names a driver instead:
//  - On Linux: FreeTDS (Debian's tdsodbc), or Microsoft's "ODBC Driver 18 for SQL Server"
//    for the MSOLEDBSQL provider, as before.
//  - On Windows: the newest SQL Server driver that the machine has installed, whatever
//    provider the page names: "ODBC Driver 18 / 17 / 13 for SQL Server", then "SQL Server
//    Native Client 11.0", else Windows' own "SQL Server" driver, which every Windows has.
//    The installed list comes from SQLDrivers and is read once per process.
// Pure functions apart from InstalledOdbcDrivers; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorrel::db {

struct SqlServerDriver {
  std::string name;  // as registered: what goes between the braces of "Driver={...}"
  // The driver encrypts and checks the server's certificate unless told otherwise
  // (Microsoft's driver 18). The OLE DB providers encrypted only when asked, or when the
  // server insisted, and then did not check the certificate.
  bool encrypts_by_default = false;
  // The driver reads text as UTF-8 only when told so (FreeTDS's ClientCharset).
  bool needs_client_charset = false;
};

// Debian's tdsodbc.
SqlServerDriver FreeTdsDriver();

// The driver a Windows machine with these drivers installed (names as SQLDrivers gives them)
// uses for the pages' OLE DB strings: the newest SQL Server driver among them, else
// Windows' own "SQL Server".
SqlServerDriver ChooseWindowsSqlServerDriver(const std::vector<std::string>& installed);

// The driver for a page's OLE DB provider ("sqloledb.1", "msoledbsql", ...: lower case) on
// this machine. On Windows the provider does not matter: the choice is made once per
// process from the installed drivers.
SqlServerDriver SqlServerDriverForProvider(std::string_view provider);

// For the debug log, once per process: which driver the OLE DB string text goes to
// ("ODBC driver for the pages' OLE DB strings: SQL Server Native Client 11.0"). Nothing for
// a string that is not an OLE DB string for SQL Server, and nothing after the first time.
std::optional<std::string> FirstDriverChoiceNote(std::string_view connection_string);

// The ODBC drivers installed on this machine, by name. Empty when the driver manager cannot
// be asked. Never fails.
std::vector<std::string> InstalledOdbcDrivers();

}  // namespace sorrel::db
