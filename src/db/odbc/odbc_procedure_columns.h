// The declared parameter list of a stored procedure, as the server reports it through
// SQLProcedureColumns: "@RETURN_VALUE" at position 0, then the parameters in declared order
// with their types, text sizes and directions. Names without "@" (servers other than
// SQL Server) get one, so that callers find parameters by the names they use. Result
// columns that some drivers report are left out. One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "db/odbc/odbc_handles.h"
#include "db/procedure.h"

namespace sorrel::db {

struct ProcedureColumns {
  std::vector<ParamInfo> params;
  // False when the server reports no return value (a PostgreSQL set-returning function, say);
  // SQL Server reports one for every procedure.
  bool has_return_value = true;
};

// search_escape is the driver's escape of search patterns (SQL_SEARCH_PATTERN_ESCAPE);
// lower_case_names: the server keeps unquoted names in lower case, so the name is searched in
// lower case (the procedures were created with unquoted names). Throws
// DatabaseError ("Could not find stored procedure 'name'") when the server knows no procedure
// of that name.
ProcedureColumns ReadProcedureColumns(const OdbcHandle& statement, const std::string& procedure,
                                      char search_escape, bool lower_case_names = false);

}  // namespace sorrel::db
