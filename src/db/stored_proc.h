// StoredProc: a stored-procedure component on a connection.
//
// Parameters are set and read by position: 0 is the integer return value, 1 and up follow
// the declared order. A component either carries its parameter list from a stored design
// (declared parameters and, optionally, declared result columns that the result must hold,
// or Open fails), or is made at run time and fetches the list from the server (Refresh)
// before values are set. Parameter values stay set between runs until changed; an unset
// parameter sends NULL.
//
// Open runs the procedure and opens its result set (static: the return value is valid right
// after opening); Execute runs it without a result set. Open and Execute close an open result
// first. Errors are DatabaseError. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/procedure.h"
#include "db/result_set.h"
#include "db/value.h"

namespace sorrel::db {

class Connection;

class StoredProc {
 public:
  // Made at run time: call Refresh before setting parameters.
  StoredProc(Connection& connection, std::string name);
  // From a stored design: parameters from position 1 onwards, and the declared columns.
  StoredProc(Connection& connection, std::string name, std::vector<ParamInfo> parameters,
             std::vector<std::string> declared_columns = {});

  const std::string& name() const { return name_; }
  // Changes the procedure; the parameter list is dropped until Refresh.
  void SetName(std::string name);
  // Fetches the parameter list from the server.
  void Refresh();

  int ParamCount() const { return static_cast<int>(params_.size()); }
  const ParamInfo& Param(int position) const;
  // Position of "@Name" (without regard to case), or -1.
  int FindParam(std::string_view name) const;
  // The parameter "@Name" (without regard to case). Throws DatabaseError when there is none.
  const ParamInfo& ParamByName(std::string_view name) const;
  void SetParam(int position, Value value);
  void SetParam(std::string_view name, Value value);
  const Value& ParamValue(int position) const;
  int32_t ReturnValue() const { return return_value_; }

  void Open();
  void Execute();
  bool Active() const;
  void Close();
  // The open result. Throws DatabaseError when none is open.
  ResultSet& Result();

  const std::vector<std::string>& declared_columns() const { return declared_columns_; }

 private:
  void CheckDeclaredColumns(const ResultSet& result) const;
  // Return value and output parameters of a run.
  void TakeOutputs(ProcedureOutcome& outcome);

  Connection& connection_;
  std::string name_;
  std::vector<ParamInfo> params_;
  std::vector<std::string> declared_columns_;
  std::unique_ptr<ResultSet> result_;
  int32_t return_value_ = 0;
};

}  // namespace sorrel::db
