// The T-SQL that this system's statements use, made to work on SQLite.
//
// TranslateTsql rewrites a statement text outside quoted literals and quoted names: the
// "dbo." schema prefix goes, and the function IsNull(a, b) becomes SQLite's ifnull (SQLite
// reads "isnull" as an operator keyword, so no function of that name can be registered).
// RegisterTsqlFunctions adds GetDate() (the Env's clock as "yyyy-mm-dd hh:nn:ss.zzz"),
// host_name() (the given workstation name) and ContactDisplayName(contactid, mask) to a
// connection; the Env must outlive it. Names are case-insensitive in SQLite already.
// Thread-safe as far as each connection is used by one thread.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace sorrel {
class Env;
}

namespace sorrel::db {

std::string TranslateTsql(std::string_view sql);

// The state the functions read; owned by the caller and kept alive with the connection.
struct TsqlFunctionContext {
  Env* env = nullptr;
  std::string host_name;
};

void RegisterTsqlFunctions(sqlite3* db, TsqlFunctionContext* context);

// The display name of a contact by a mask: "%f" first name, "%l" last name, "%t" title,
// "%d" department, "%%" a percent sign; an empty mask means "%f %l". The result is trimmed.
std::string FormatContactName(std::string_view mask, const std::string& first_name,
                              const std::string& last_name, const std::string& title,
                              const std::string& department);

}  // namespace sorrel::db
