#include "db/odbc/odbc_backend.h"

#include <algorithm>
#include <optional>

#include "db/connection_string.h"
#include "db/odbc/odbc_call.h"
#include "db/odbc/odbc_connection_string.h"
#include "db/odbc/odbc_parameters.h"
#include "db/odbc/odbc_procedure_columns.h"
#include "db/odbc/odbc_result_reader.h"
#include "db/odbc/odbc_row_writer.h"
#include "db/odbc/odbc_session.h"
#include "frame/ascii_case.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

constexpr const char* kBrowseModeStatement = "SET NO_BROWSETABLE ON";

void ExecDirect(const OdbcHandle& statement, const std::string& sql) {
  statement.Check(SQLExecDirect(StatementHandle(statement), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                static_cast<SQLINTEGER>(sql.size())),
                  "");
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

OdbcBackend::OdbcBackend(const std::string& connection_string)
    : session_(std::make_shared<OdbcSession>(ToOdbcConnectionString(connection_string),
                                             ConnectionSecret(ConnectionString(connection_string)))) {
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

OdbcBackend::~OdbcBackend() = default;

std::unique_ptr<ResultSet> OdbcBackend::ReadResult(const OdbcHandle& statement, bool updatable) {
  if (!SkipToRowResult(statement)) {
    return std::make_unique<ResultSet>(std::vector<std::string>(), std::vector<Row>());
  }
  const std::vector<OdbcColumn> columns = DescribeColumns(statement);
  std::optional<OdbcBaseTable> base;
  if (updatable) base = DescribeBaseTable(statement, columns);
  std::vector<Row> rows = FetchRows(statement, columns);
  DrainResults(statement);
  RowWriter writer = base ? MakeRowWriter(session_, std::move(*base)) : nullptr;
  return std::make_unique<ResultSet>(ColumnNames(columns), std::move(rows), std::move(writer));
}

std::unique_ptr<ResultSet> OdbcBackend::OpenQuery(const std::string& sql, bool read_only) {
  OdbcHandle statement = session_->NewStatement();
  ExecDirect(statement, sql);
  return ReadResult(statement, !read_only);
}

void OdbcBackend::ExecuteStatement(const std::string& sql) {
  OdbcHandle statement = session_->NewStatement();
  ExecDirect(statement, sql);
  DrainResults(statement);
}

std::vector<ParamInfo> OdbcBackend::FetchParameters(const std::string& procedure) {
  OdbcHandle statement = session_->NewStatement();
  ProcedureColumns declared = ReadProcedureColumns(statement, procedure, session_->SearchEscape());
  const std::string key = LowerAscii(BareProcedureName(procedure));
  if (declared.has_return_value) {
    without_return_value_.erase(key);
  } else {
    without_return_value_.insert(key);
  }
  return std::move(declared.params);
}

ProcedureOutcome OdbcBackend::RunProcedure(const std::string& procedure,
                                           const std::vector<ParamInfo>& params, bool open_result) {
  const std::vector<ParamInfo> arguments = CallArguments(params);
  const bool with_return_value = without_return_value_.count(LowerAscii(BareProcedureName(procedure))) == 0;
  OdbcHandle statement = session_->NewStatement();
  OdbcParameters bound(statement, arguments, with_return_value ? 0 : 1);
  bound.Execute(OdbcCallText(procedure, arguments.size() - 1, with_return_value));
  ProcedureOutcome outcome;
  if (open_result) {
    outcome.result = ReadResult(statement, true);
  } else {
    DrainResults(statement);
  }
  outcome.return_value = bound.OutputValue(0).AsInteger();
  outcome.output_values.resize(arguments.size());
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (IsOutput(arguments[i].direction)) outcome.output_values[i] = bound.OutputValue(i);
  }
  return outcome;
}

}  // namespace sorrel::db
