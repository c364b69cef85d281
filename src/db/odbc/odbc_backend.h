// OdbcBackend: SQL Server (or any ODBC data source) behind a Connection.
//
// Connects at construction (the Connection makes it at the first statement), without a
// prompt, with the text ToOdbcConnectionString makes. Statements go to the server as the
// text stands: no dialect shims. Results are read whole into static result sets. Procedures
// are called with "{? = call name(?,...)}", every declared parameter bound (unset ones as
// NULL); parameter lists come from SQLProcedureColumns (a procedure whose list shows no
// return value is then called as "{call name(...)}" and answers 0). The return value and output
// parameters are valid once the call returns, result set or not. A result whose columns come
// from one keyed table can be edited and posted back (procedure results as well; queries when
// opened for update); on SQL Server the connection runs in browse mode ("SET NO_BROWSETABLE
// ON", as SQL Server's OLE DB provider does) so that results describe their base tables. Errors are DatabaseError with the driver's diagnostics, the password
// masked. PostgreSQL (the reference database of src/refdb/postgres) differs where a function
// cannot do what a SQL Server procedure does: odbc_postgres.h. One thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/connection_string.h"

namespace sorrel::db {

class OdbcHandle;
class OdbcSession;

class OdbcBackend final : public Backend {
 public:
  // Throws DatabaseError when the connection cannot be made.
  explicit OdbcBackend(const std::string& connection_string);
  ~OdbcBackend() override;

  std::unique_ptr<ResultSet> OpenQuery(const std::string& sql, bool read_only) override;
  void ExecuteStatement(const std::string& sql) override;
  std::vector<ParamInfo> FetchParameters(const std::string& procedure) override;
  ProcedureOutcome RunProcedure(const std::string& procedure, const std::vector<ParamInfo>& params,
                                bool open_result) override;

 private:
  // Reads the first result that has columns (an empty set without columns when there is
  // none) and passes over the rest. For a procedure's result on PostgreSQL (procedure not
  // empty), the status row's return value goes to status_value (odbc_postgres.h).
  std::unique_ptr<ResultSet> ReadResult(const OdbcHandle& statement, bool updatable,
                                        const std::string& procedure,
                                        std::optional<int32_t>* status_value);
  // Whether the procedure is called with "? =" (see the class comment).
  bool HasReturnValue(const std::string& procedure);

  ConnectionString parts_;  // as the backend was opened
  std::string odbc_text_;   // what the driver got (with a named database's password)
  // Taken from the pool of a named database or made; given back at the end. It keeps what
  // was learned of the procedures (whether each has a return value; PostgreSQL: the tables
  // procedures' results are posted to).
  std::shared_ptr<OdbcSession> session_;
  // Owned by this backend alone: the row writers' hold on the session ends with it.
  std::shared_ptr<int> lease_ = std::make_shared<int>(0);
};

}  // namespace sorrel::db
