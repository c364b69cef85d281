#include "db/odbc/odbc_backend.h"

#include <algorithm>
#include <optional>

#include "db/connection_string.h"
#include "db/odbc/odbc_call.h"
#include "db/odbc/odbc_connection_string.h"
#include "db/odbc/odbc_parameters.h"
#include "db/odbc/odbc_postgres.h"
#include "db/odbc/odbc_procedure_columns.h"
#include "db/odbc/odbc_result_reader.h"
#include "db/odbc/odbc_server_databases.h"
#include "db/odbc/odbc_row_writer.h"
#include "db/odbc/odbc_session.h"
#include "db/odbc/odbc_text_calls.h"
#include "frame/ascii_case.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

constexpr const char* kBrowseModeStatement = "SET NO_BROWSETABLE ON";

void ExecDirect(const OdbcHandle& statement, const std::string& sql) {
  statement.Check(OdbcExecDirect(StatementHandle(statement), sql), "");
}

// The caller's values as the declared types, the return value at position 0.
std::vector<ParamInfo> CallArguments(const std::vector<ParamInfo>& params) {
  std::vector<ParamInfo> arguments;
  arguments.reserve(std::max<size_t>(params.size(), 1));
  arguments.push_back(ReturnValueParam());
  for (size_t i = 1; i < params.size(); ++i) {
    arguments.push_back(params[i]);
    arguments.back().value = CoerceToParamType(params[i], params[i].value);
  }
  return arguments;
}

bool IsOutput(ParamDirection direction) {
  return direction == ParamDirection::kOutput || direction == ParamDirection::kInputOutput;
}

}  // namespace

OdbcBackend::OdbcBackend(const std::string& connection_string) : parts_(connection_string) {
  // A database the host named at start brings its password (odbc_server_databases.h).
  std::string text = connection_string;
  std::string secret = ConnectionSecret(parts_);
  if (secret.empty()) {
    secret = ServerDatabasePassword(parts_);
    if (!secret.empty()) {
      if (!text.empty() && text.back() != ';') text += ';';
      text += "PWD=" + OdbcAttributeValue(secret);
    }
  }
  odbc_text_ = ToOdbcConnectionString(text);
  session_ = TakeIdleSession(odbc_text_);
  if (session_) return;  // set up when it was made
  session_ = std::make_shared<OdbcSession>(odbc_text_, secret);
  if (session_->IsPostgres()) {
    SetPostgresHostName(*session_, parts_);
    return;
  }
  // SQL Server describes the base tables and columns of a result (a procedure's as well)
  // only in browse mode, the mode its OLE DB provider works in; the check-in writes a
  // procedure's row back by that description. A server that refuses the mode still serves
  // everything else: its results are then read-only.
  if (!session_->IsSqlServer()) return;
  try {
    ExecuteStatement(kBrowseModeStatement);
  } catch (const DatabaseError&) {
  }
}

OdbcBackend::~OdbcBackend() { ReturnIdleSession(odbc_text_, parts_, std::move(session_)); }

std::unique_ptr<ResultSet> OdbcBackend::ReadResult(const OdbcHandle& statement, bool updatable,
                                                   const std::string& procedure,
                                                   std::optional<int32_t>* status_value) {
  if (!SkipToRowResult(statement)) {
    return std::make_unique<ResultSet>(std::vector<std::string>(), std::vector<Row>());
  }
  std::vector<OdbcColumn> columns = DescribeColumns(statement);
  // A PostgreSQL function's result names no base table; its procedure declares one.
  const bool declared_table = session_->IsPostgres() && !procedure.empty();
  std::optional<OdbcBaseTable> base;
  if (updatable && !declared_table) base = DescribeBaseTable(statement, columns);
  std::vector<Row> rows = FetchRows(statement, columns);
  DrainResults(statement);
  if (declared_table) {
    const std::optional<int32_t> status = TakeStatusRow(columns, rows);
    if (status_value != nullptr) *status_value = status;
    if (updatable) {
      std::unique_ptr<DeclaredResultTables>& declared = session_->learned().declared_tables;
      if (!declared) declared = std::make_unique<DeclaredResultTables>(ReadDeclaredResultTables(*session_));
      base = DeclaredResultTable(*declared, procedure, columns);
    }
  }
  // The writer reaches the session only while this backend lives: a pooled session goes on
  // to other backends, and a set kept past its connection must fail as closed.
  RowWriter writer =
      base ? MakeRowWriter(std::shared_ptr<OdbcSession>(lease_, session_.get()), std::move(*base)) : nullptr;
  return std::make_unique<ResultSet>(ColumnNames(columns), std::move(rows), std::move(writer));
}

std::unique_ptr<ResultSet> OdbcBackend::OpenQuery(const std::string& sql, bool read_only) {
  OdbcHandle statement = session_->NewStatement();
  ExecDirect(statement, sql);
  return ReadResult(statement, !read_only, std::string(), nullptr);
}

void OdbcBackend::ExecuteStatement(const std::string& sql) {
  OdbcHandle statement = session_->NewStatement();
  ExecDirect(statement, sql);
  DrainResults(statement);
}

std::vector<ParamInfo> OdbcBackend::FetchParameters(const std::string& procedure) {
  OdbcHandle statement = session_->NewStatement();
  ProcedureColumns declared = ReadProcedureColumns(statement, procedure, session_->SearchEscape(),
                                                   session_->FoldsNamesToLower());
  session_->learned().has_return_value[LowerAscii(BareProcedureName(procedure))] = declared.has_return_value;
  return std::move(declared.params);
}

bool OdbcBackend::HasReturnValue(const std::string& procedure) {
  const std::string key = LowerAscii(BareProcedureName(procedure));
  // A procedure of a stored design is called without fetching its parameters first. SQL
  // Server gives every procedure a return value; on PostgreSQL, whether a function has one
  // (returns integer) or answers rows is asked once per connection.
  const std::map<std::string, bool>& known = session_->learned().has_return_value;
  if (session_->IsPostgres() && known.count(key) == 0) FetchParameters(procedure);
  const auto found = known.find(key);
  return found == known.end() || found->second;
}

ProcedureOutcome OdbcBackend::RunProcedure(const std::string& procedure,
                                           const std::vector<ParamInfo>& params, bool open_result) {
  const std::vector<ParamInfo> arguments = CallArguments(params);
  const bool with_return_value = HasReturnValue(procedure);
  OdbcHandle statement = session_->NewStatement();
  OdbcParameters bound(statement, arguments, with_return_value ? 0 : 1);
  bound.Execute(OdbcCallText(procedure, arguments.size() - 1, with_return_value));
  ProcedureOutcome outcome;
  // A PostgreSQL function that answers rows carries its return value in them.
  std::optional<int32_t> status_value;
  if (open_result || (session_->IsPostgres() && !with_return_value)) {
    std::unique_ptr<ResultSet> result = ReadResult(statement, true, procedure, &status_value);
    if (open_result) outcome.result = std::move(result);
  } else {
    DrainResults(statement);
  }
  outcome.return_value = status_value ? *status_value : bound.OutputValue(0).AsInteger();
  outcome.output_values.resize(arguments.size());
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (IsOutput(arguments[i].direction)) outcome.output_values[i] = bound.OutputValue(i);
  }
  return outcome;
}

}  // namespace sorrel::db
