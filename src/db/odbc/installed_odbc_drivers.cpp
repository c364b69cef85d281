// InstalledOdbcDrivers: the driver manager's list of drivers (SQLDrivers). Driver names are
// plain ASCII on every system we know, so the narrow call serves on both platforms.
#include <string>
#include <vector>

#include "db/odbc/odbc_api.h"
#include "db/odbc/sql_server_driver.h"

namespace sorrel::db {
namespace {

struct Environment {
  SQLHENV handle = SQL_NULL_HENV;
  Environment() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
      handle = SQL_NULL_HENV;
      return;
    }
    SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  ~Environment() {
    if (handle != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, handle);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
};

}  // namespace

std::vector<std::string> InstalledOdbcDrivers() {
  std::vector<std::string> drivers;
  Environment environment;
  if (environment.handle == SQL_NULL_HENV) return drivers;
  SQLCHAR name[512];
  SQLCHAR attributes[2048];
  SQLSMALLINT name_length = 0;
  SQLSMALLINT attributes_length = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDrivers(environment.handle, direction, name, sizeof name, &name_length,
                                  attributes, sizeof attributes, &attributes_length))) {
    drivers.emplace_back(reinterpret_cast<const char*>(name));
    direction = SQL_FETCH_NEXT;
  }
  return drivers;
}

}  // namespace sorrel::db
