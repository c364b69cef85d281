#include "db/odbc/odbc_connection_string.h"

#include <optional>
#include <vector>

#include "db/connection_string.h"
#include "db/odbc/sql_server_driver.h"
#include "frame/ascii_case.h"

namespace sorrel::db {
namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::string Provider(const ConnectionString& parts) {
  return LowerAscii(parts.Get("Provider").value_or(""));
}

// How a value is written for the ODBC key.
enum class ValueForm { kAsIs, kYesNo };

// An OLE DB key (with its synonyms, the MSOLEDBSQL spellings among them) that carries over,
// and the ODBC key it becomes.
struct KeyMapping {
  std::vector<std::string_view> keys;
  std::string_view odbc_key;
  ValueForm form = ValueForm::kAsIs;
};

const std::vector<KeyMapping>& OleDbKeys() {
  static const std::vector<KeyMapping> mapping = {
      {{"Data Source", "Server", "Address", "Addr", "Network Address"}, "Server"},
      {{"Initial Catalog", "Database"}, "Database"},
      {{"User ID", "UID"}, "UID"},
      {{"Password", "PWD"}, "PWD"},
      {{"Workstation ID", "WSID"}, "WSID"},
      {{"Application Name", "APP"}, "APP"},
      {{"Current Language", "Language"}, "Language"},
      {{"Initial File Name", "AttachDBFileName"}, "AttachDBFileName"},
      {{"Failover Partner"}, "Failover_Partner"},
      {{"Application Intent", "ApplicationIntent"}, "ApplicationIntent"},
      {{"MultiSubnetFailover"}, "MultiSubnetFailover", ValueForm::kYesNo},
      {{"MARS Connection", "MarsConn"}, "MARS_Connection", ValueForm::kYesNo},
      {{"Auto Translate", "AutoTranslate"}, "AutoTranslate", ValueForm::kYesNo},
      {{"Use Encryption for Data", "Encrypt"}, "Encrypt", ValueForm::kYesNo},
      {{"Trust Server Certificate", "TrustServerCertificate"}, "TrustServerCertificate",
       ValueForm::kYesNo},
  };
  return mapping;
}

// The value of the first of the keys that the string holds, or nothing.
std::optional<std::string> FirstOf(const ConnectionString& parts,
                                   const std::vector<std::string_view>& keys) {
  for (std::string_view key : keys) {
    if (auto value = parts.Get(key)) return value;
  }
  return std::nullopt;
}

bool IsTrue(std::string_view value) {
  const std::string lower = LowerAscii(value);
  return lower == "true" || lower == "yes" || lower == "sspi" || lower == "mandatory" ||
         lower == "strict";
}

// OLE DB writes booleans as True/False, ODBC as Yes/No; other words (Encrypt=Strict or
// Optional of MSOLEDBSQL) go as they stand.
std::string OdbcValue(const std::string& value, ValueForm form) {
  if (form == ValueForm::kAsIs) return value;
  const std::string lower = LowerAscii(value);
  if (lower == "true" || lower == "yes") return "Yes";
  if (lower == "false" || lower == "no") return "No";
  return value;
}

bool IsIntegratedSecurity(const ConnectionString& parts) {
  return IsTrue(FirstOf(parts, {"Integrated Security", "Trusted_Connection"}).value_or(""));
}

void Append(std::string& out, std::string_view key, std::string_view value) {
  if (!out.empty() && out.back() != ';') out += ';';
  out += key;
  out += '=';
  out += OdbcAttributeValue(value);
}

// The OLE DB providers encrypted only when the page asked (or the server insisted, and then
// without checking its certificate). A driver that encrypts and checks by default would make
// every page fail against a server with a self-signed certificate, so it is told to behave
// as the provider did unless the page asked for encryption itself.
void KeepProviderEncryption(const ConnectionString& parts, const SqlServerDriver& driver,
                            std::string& out) {
  if (!driver.encrypts_by_default) return;
  const auto encrypt = FirstOf(parts, {"Use Encryption for Data", "Encrypt"});
  if (encrypt && IsTrue(*encrypt)) return;
  if (!encrypt) Append(out, "Encrypt", "No");
  if (!FirstOf(parts, {"Trust Server Certificate", "TrustServerCertificate"})) {
    Append(out, "TrustServerCertificate", "Yes");
  }
}

// Keys an OLE DB string may hold that are not carried over, each on purpose: Provider (the
// driver replaces it); Persist Security Info, OLE DB Services, Mode, Extended Properties,
// Locale Identifier, General Timeout, Use Procedure for Prepare, Tag with column collation
// when possible, DataTypeCompatibility (properties of OLE DB's own objects); Connect Timeout
// (a connection attribute in ODBC, not a key); Packet Size and Network Library (every
// driver's defaults serve: TCP and the server's packet size). Unknown keys go too.
std::string FromOleDb(const ConnectionString& parts, const SqlServerDriver& driver) {
  std::string out = "Driver={" + driver.name + "}";
  for (const KeyMapping& mapping : OleDbKeys()) {
    if (auto value = FirstOf(parts, mapping.keys)) {
      Append(out, mapping.odbc_key, OdbcValue(*value, mapping.form));
    }
  }
  if (IsIntegratedSecurity(parts)) Append(out, "Trusted_Connection", "Yes");
  KeepProviderEncryption(parts, driver, out);
  // FreeTDS sends and returns text in the server's code page unless told otherwise; the
  // objects keep their text as UTF-8.
  if (driver.needs_client_charset) Append(out, "ClientCharset", "UTF-8");
  return out;
}

}  // namespace

bool NamesOdbcDatabase(const ConnectionString& parts) {
  if (parts.Has("Driver") || parts.Has("DSN")) return true;
  const std::string provider = Provider(parts);
  return StartsWith(provider, "sqloledb") || StartsWith(provider, "sqlncli") ||
         StartsWith(provider, "msoledbsql");
}

std::string ToOdbcConnectionString(std::string_view text) {
  return ToOdbcConnectionString(text, SqlServerDriverForProvider(Provider(ConnectionString(text))));
}

std::string ToOdbcConnectionString(std::string_view text, const SqlServerDriver& driver) {
  const ConnectionString parts(text);
  if (!parts.Has("Driver") && !parts.Has("DSN")) return FromOleDb(parts, driver);
  std::string out(text);
  const auto workstation = parts.Get("Workstation ID");
  if (workstation && !parts.Has("WSID")) Append(out, "WSID", *workstation);
  return out;
}

std::string ConnectionSecret(const ConnectionString& parts) {
  return FirstOf(parts, {"Password", "PWD"}).value_or("");
}

std::string OdbcAttributeValue(std::string_view value) {
  const bool plain = value.find_first_of(";{}") == std::string_view::npos &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) return std::string(value);
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

}  // namespace sorrel::db
