// SqliteBackend: the embedded database behind a Connection ("Data Source=<file>").
//
// Opens an existing file (never creates one), with the T-SQL functions of this system and
// a busy timeout, so that a second connection writing events waits instead of failing.
// Queries come back as static result sets; stored procedures are the handlers of a
// ProcedureRegistry, each run in one write transaction (a read transaction for those declared
// as only reading). host_name() answers the connection string's "Workstation ID" when it
// names one, else the machine's host name. One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/host_name.h"

namespace sorrel::db {

class ProcedureRegistry;
class SqliteDatabase;

class SqliteBackend final : public Backend {
 public:
  // Throws DatabaseError when the file cannot be opened.
  SqliteBackend(const std::string& file, const std::string& workstation_id, Env& env,
                const ProcedureRegistry& procedures);
  ~SqliteBackend() override;

  std::unique_ptr<ResultSet> OpenQuery(const std::string& sql, bool read_only) override;
  void ExecuteStatement(const std::string& sql) override;
  std::vector<ParamInfo> FetchParameters(const std::string& procedure) override;
  ProcedureOutcome RunProcedure(const std::string& procedure, const std::vector<ParamInfo>& params,
                                bool open_result) override;

 private:
  std::shared_ptr<SqliteDatabase> database_;
  const ProcedureRegistry& procedures_;
};

}  // namespace sorrel::db
