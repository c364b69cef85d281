/*
 * Adapts the Backend interface to one SqliteDatabase. Queries and statements pass straight through
 * to it. A stored procedure is looked up by name in the registry, its arguments are coerced to the
 * declared types, and its handler runs inside a read or write transaction on that database.
 */
#include "db/sqlite/sqlite_backend.h"

#include "db/sqlite/procedure_registry.h"
#include "db/sqlite/sqlite_database.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// Returns the registry's definition by reference, so it lives as long as the registry. An unknown
// name throws, quoting the name without its schema part as BareProcedureName gives it.
const ProcedureDefinition& FindOrThrow(const ProcedureRegistry& procedures, const std::string& name) {
  const ProcedureDefinition* procedure = procedures.Find(name);
  if (procedure == nullptr) {
    throw DatabaseError("Could not find stored procedure '" + BareProcedureName(name) + "'");
  }
  return *procedure;
}

}  // namespace

// Opens in kExisting mode, so a missing file throws. An empty workstation id falls back to
// MachineHostName().
SqliteBackend::SqliteBackend(const std::string& file, const std::string& workstation_id, Env& env,
                             const ProcedureRegistry& procedures)
    : database_(SqliteDatabase::Open(file, SqliteDatabase::OpenMode::kExisting, env,
                                     workstation_id.empty() ? MachineHostName() : workstation_id)),
      procedures_(procedures) {}

SqliteBackend::~SqliteBackend() = default;

// The interface's read_only flag is inverted into Query's for_update flag, so a query not marked
// read-only asks for an updatable result.
std::unique_ptr<ResultSet> SqliteBackend::OpenQuery(const std::string& sql, bool read_only) {
  return database_->Query(sql, {}, !read_only);
}

void SqliteBackend::ExecuteStatement(const std::string& sql) { database_->ExecScript(sql); }

// Returns a copy of the declared parameters, return value included, so callers can fill in values
// without touching the registry.
std::vector<ParamInfo> SqliteBackend::FetchParameters(const std::string& procedure) {
  return FindOrThrow(procedures_, procedure).params;
}

ProcedureOutcome SqliteBackend::RunProcedure(const std::string& name,
                                             const std::vector<ParamInfo>& params,
                                             bool open_result) {
  const ProcedureDefinition& procedure = FindOrThrow(procedures_, name);
  if (params.size() > procedure.params.size()) {
    throw DatabaseError("Procedure or function " + BareProcedureName(name) +
                        " has too many arguments specified.");
  }
  // The caller's values by position, as the declared types; position 0 is the return value.
  std::vector<ParamInfo> arguments = procedure.params;
  // Starts at 1 because position 0, the return value, is never taken from the caller. Declared
  // positions past the caller's count keep their declared values. For example, with four declared
  // and three given, positions 1 and 2 are coerced and position 3 stays as declared.
  for (size_t i = 1; i < params.size(); ++i) {
    arguments[i].value = CoerceToParamType(arguments[i], params[i].value);
  }
  ProcedureContext context(*database_);
  ProcedureOutcome outcome;
  // Captures by reference, so the handler's outcome is assigned inside the transaction and is only
  // seen here once that transaction has committed.
  const auto run = [&] { outcome = procedure.handler(context, arguments, open_result); };
  if (procedure.reads_only) {
    database_->InReadTransaction(run);
  } else {
    database_->InWriteTransaction(run);
  }
  // A caller that asked for a result always gets one: an empty set with no columns when the
  // handler produced none.
  if (open_result && !outcome.result) {
    outcome.result = std::make_unique<ResultSet>(std::vector<std::string>(), std::vector<Row>());
  }
  if (!open_result) outcome.result.reset();
  return outcome;
}

}  // namespace sorrel::db
