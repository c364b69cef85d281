/*
 * Picks the ODBC driver that serves SQL Server connection strings given in OLE DB form. On Windows
 * the newest installed driver from a fixed list wins, chosen once per process, with the built-in
 * driver as the fallback. Elsewhere a provider name starting with msoledbsql picks the Microsoft
 * driver, and anything else picks FreeTDS. FirstDriverChoiceNote reports that choice once, for the
 * first string that needs it.
 */
#include "db/odbc/sql_server_driver.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "db/connection_string.h"
#include "db/odbc/odbc_connection_string.h"
#include "frame/ascii_case.h"

namespace sorrel::db {
namespace {

// Newest first. Driver 18 is the only one that encrypts by default.
constexpr std::array<std::string_view, 4> kMicrosoftDrivers = {
    "ODBC Driver 18 for SQL Server",
    "ODBC Driver 17 for SQL Server",
    "ODBC Driver 13 for SQL Server",
    "SQL Server Native Client 11.0",
};
constexpr std::string_view kWindowsBuiltInDriver = "SQL Server";
constexpr std::string_view kMicrosoftDriverOnLinux = "ODBC Driver 18 for SQL Server";

SqlServerDriver MicrosoftDriver(std::string_view name) {
  // The second field is true only for the first, newest, entry of the list; the third is false for
  // every driver named here, unlike in FreeTdsDriver.
  return SqlServerDriver{std::string(name), name == kMicrosoftDrivers.front(), false};
}

}  // namespace

SqlServerDriver FreeTdsDriver() { return SqlServerDriver{"FreeTDS", false, true}; }

SqlServerDriver ChooseWindowsSqlServerDriver(const std::vector<std::string>& installed) {
  for (std::string_view name : kMicrosoftDrivers) {
    if (std::find(installed.begin(), installed.end(), name) != installed.end()) {
      return MicrosoftDriver(name);
    }
  }
  return MicrosoftDriver(kWindowsBuiltInDriver);
}

SqlServerDriver SqlServerDriverForProvider(std::string_view provider) {
#ifdef _WIN32
  (void)provider;
  // The installed drivers are listed once, on first use, and that choice serves every later call;
  // the static is initialised once even with several threads.
  static const SqlServerDriver chosen = ChooseWindowsSqlServerDriver(InstalledOdbcDrivers());
  return chosen;
#else
  // rfind at position 0 is a prefix test; the provider has to arrive lower-cased, as
  // FirstDriverChoiceNote passes it.
  if (provider.rfind("msoledbsql", 0) == 0) return MicrosoftDriver(kMicrosoftDriverOnLinux);
  return FreeTdsDriver();
#endif
}

std::optional<std::string> FirstDriverChoiceNote(std::string_view connection_string) {
  static std::atomic<bool> noted{false};
  const ConnectionString parts(connection_string);
  // Strings that name no ODBC database, or that pick their own driver or DSN, return before the
  // flag is touched, so they never use up the one note.
  if (!NamesOdbcDatabase(parts) || parts.Has("Driver") || parts.Has("DSN")) return std::nullopt;
  // exchange returns the old value, so only the first caller, across threads, sees false and gets
  // the note.
  if (noted.exchange(true)) return std::nullopt;
  const std::string provider = LowerAscii(parts.Get("Provider").value_or(""));
  return "ODBC driver for the pages' OLE DB strings: " + SqlServerDriverForProvider(provider).name;
}

}  // namespace sorrel::db
