#include "db/odbc/odbc_connection_string.h"

#include <optional>
#include <vector>

#include "db/connection_string.h"
#include "frame/ascii_case.h"

namespace sorrel::db {
namespace {

constexpr std::string_view kFreeTdsDriver = "FreeTDS";
constexpr std::string_view kMicrosoftDriver = "ODBC Driver 18 for SQL Server";

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::string Provider(const ConnectionString& parts) {
  return LowerAscii(parts.Get("Provider").value_or(""));
}

// The OLE DB keys (and their synonyms) that carry over, and the ODBC key they become.
struct KeyMapping {
  std::vector<std::string_view> keys;
  std::string_view odbc_key;
};

const std::vector<KeyMapping>& OleDbKeys() {
  static const std::vector<KeyMapping> mapping = {
      {{"Data Source", "Server", "Address", "Addr", "Network Address"}, "Server"},
      {{"Initial Catalog", "Database"}, "Database"},
      {{"User ID", "UID"}, "UID"},
      {{"Password", "PWD"}, "PWD"},
      {{"Workstation ID", "WSID"}, "WSID"},
      {{"Application Name", "APP"}, "APP"},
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

bool IsIntegratedSecurity(const ConnectionString& parts) {
  const std::string value = LowerAscii(parts.Get("Integrated Security").value_or(""));
  return value == "sspi" || value == "true" || value == "yes";
}

void Append(std::string& out, std::string_view key, std::string_view value) {
  if (!out.empty() && out.back() != ';') out += ';';
  out += key;
  out += '=';
  out += OdbcAttributeValue(value);
}

std::string FromOleDb(const ConnectionString& parts) {
  const std::string driver(StartsWith(Provider(parts), "msoledbsql") ? kMicrosoftDriver
                                                                     : kFreeTdsDriver);
  std::string out = "Driver={" + driver + "}";
  for (const KeyMapping& mapping : OleDbKeys()) {
    if (auto value = FirstOf(parts, mapping.keys)) Append(out, mapping.odbc_key, *value);
  }
  if (IsIntegratedSecurity(parts)) Append(out, "Trusted_Connection", "Yes");
  // FreeTDS sends and returns text in the server's code page unless told otherwise; the
  // objects keep their text as UTF-8.
  if (driver == kFreeTdsDriver) Append(out, "ClientCharset", "UTF-8");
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
  const ConnectionString parts(text);
  if (!parts.Has("Driver") && !parts.Has("DSN")) return FromOleDb(parts);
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
