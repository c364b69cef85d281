// ODBC's timestamp struct and the automation dates of the database layer. Milliseconds are
// kept; finer fractions are dropped. Pure; thread-safe.
#pragma once

#include "db/odbc/odbc_api.h"

namespace sorrel::db {

SQL_TIMESTAMP_STRUCT ToOdbcTimestamp(double automation_date);
double FromOdbcTimestamp(const SQL_TIMESTAMP_STRUCT& timestamp);

}  // namespace sorrel::db
