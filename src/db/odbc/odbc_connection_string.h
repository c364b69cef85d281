// The ODBC connection text for a connection string that names SQL Server.
//
// Three forms reach us from the pages:
//   "Driver=...;..." or "DSN=...;..."  already ODBC: sent as it stands; a "Workstation ID"
//                                       becomes WSID when the text names no WSID.
//   "Provider=SQLOLEDB[.1];Data Source=server[\instance|,port];Initial Catalog=db;
//    User ID=u;Password=p;Workstation ID=w"   the OLE DB form of the installations: mapped
//                                       to Driver/Server/Database/UID/PWD/WSID/APP, and
//                                       Integrated Security=SSPI to Trusted_Connection=Yes,
//                                       and the other keys a page may hold as the table in
//                                       the source says (carried over or dropped on purpose).
//                                       The driver is the one SqlServerDriverForProvider
//                                       names: FreeTDS on Linux (with ClientCharset=UTF-8),
//                                       the newest installed SQL Server driver on Windows.
// The workstation id matters: the check-out compares host_name(), which is WSID.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel::db {

class ConnectionString;
struct SqlServerDriver;

// True when the string is for SQL Server through ODBC (Driver=, DSN=, or a SQL Server
// OLE DB provider).
bool NamesOdbcDatabase(const ConnectionString& parts);

// The ODBC connection text. REQUIRES: NamesOdbcDatabase.
std::string ToOdbcConnectionString(std::string_view text);
// The same with the driver an OLE DB string goes to given.
std::string ToOdbcConnectionString(std::string_view text, const SqlServerDriver& driver);

// The password the string carries ("" when none), for masking it out of messages.
std::string ConnectionSecret(const ConnectionString& parts);

// value as an ODBC attribute value: in braces (inner "}" doubled) when it holds a character
// that would end or confuse the attribute, else unchanged.
std::string OdbcAttributeValue(std::string_view value);

}  // namespace sorrel::db
