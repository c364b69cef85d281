/*
 * Drives one stored procedure on a Connection: it holds the parameter list, sends it to
 * RunProcedure, copies the return value and output parameters back into that list, and keeps the
 * result set a run may open. Position 0 of the list is the return value whenever the list came
 * from a design. SetName drops the list, so Refresh must follow before positions mean anything;
 * Open and Execute always close the previous result before running.
 */
#include "db/stored_proc.h"

#include "frame/ascii_case.h"
#include "db/connection.h"
#include "frame/error.h"

namespace sorrel::db {

StoredProc::StoredProc(Connection& connection, std::string name)
    : connection_(connection), name_(std::move(name)) {}

StoredProc::StoredProc(Connection& connection, std::string name, std::vector<ParamInfo> parameters,
                       std::vector<std::string> declared_columns)
    : connection_(connection), name_(std::move(name)), declared_columns_(std::move(declared_columns)) {
  params_.reserve(parameters.size() + 1);
  // Position 0 is the return-value slot, so a design's first parameter lands at position 1.
  params_.push_back(ReturnValueParam());
  for (ParamInfo& param : parameters) params_.push_back(std::move(param));
}

void StoredProc::SetName(std::string name) {
  Close();
  name_ = std::move(name);
  // The old list belongs to the old procedure; until Refresh, Param and SetParam find nothing.
  params_.clear();
}

// Replaces the whole list, including any values set before.
void StoredProc::Refresh() { params_ = connection_.FetchParameters(name_); }

const ParamInfo& StoredProc::Param(int position) const {
  if (position < 0 || position >= ParamCount()) {
    throw DatabaseError("Procedure " + name_ + " has no parameter at position " +
                        std::to_string(position));
  }
  return params_[static_cast<size_t>(position)];
}

int StoredProc::FindParam(std::string_view name) const {
  for (size_t i = 0; i < params_.size(); ++i) {
    if (EqualsIgnoringCase(params_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

const ParamInfo& StoredProc::ParamByName(std::string_view name) const {
  const int position = FindParam(name);
  if (position < 0) {
    throw DatabaseError("Parameter " + std::string(name) + " not found in procedure " + name_);
  }
  return params_[static_cast<size_t>(position)];
}

void StoredProc::SetParam(int position, Value value) {
  // Called only for its throw on a position outside 0 to ParamCount() - 1.
  Param(position);  // range check
  params_[static_cast<size_t>(position)].value = std::move(value);
}

void StoredProc::SetParam(std::string_view name, Value value) {
  const int position = FindParam(name);
  if (position < 0) {
    throw DatabaseError("Parameter " + std::string(name) + " not found in procedure " + name_);
  }
  params_[static_cast<size_t>(position)].value = std::move(value);
}

const Value& StoredProc::ParamValue(int position) const { return Param(position).value; }

void StoredProc::Open() {
  Close();
  ProcedureOutcome outcome = connection_.RunProcedure(name_, params_, true);
  // Outputs are taken before the column check, so a failed check still leaves the return value and
  // output parameters of the run.
  TakeOutputs(outcome);
  // On a missing declared column the result is not kept and is destroyed with outcome.
  if (outcome.result) CheckDeclaredColumns(*outcome.result);
  result_ = std::move(outcome.result);
}

void StoredProc::Execute() {
  Close();
  ProcedureOutcome outcome = connection_.RunProcedure(name_, params_, false);
  TakeOutputs(outcome);
}

void StoredProc::TakeOutputs(ProcedureOutcome& outcome) {
  return_value_ = outcome.return_value;
  // Written back only when slot 0 is a return-value parameter; the integer is kept in
  // return_value_ either way.
  if (!params_.empty() && params_[0].direction == ParamDirection::kReturnValue) {
    params_[0].value = Value::Integer(return_value_);
  }
  // output_values is indexed by the same positions as params_; when it is shorter, the remaining
  // parameters keep their values.
  for (size_t i = 1; i < params_.size() && i < outcome.output_values.size(); ++i) {
    const ParamDirection direction = params_[i].direction;
    if (direction == ParamDirection::kOutput || direction == ParamDirection::kInputOutput) {
      // Input-only parameters are never overwritten, so their values stay set for the next run.
      params_[i].value = std::move(outcome.output_values[i]);
    }
  }
}

bool StoredProc::Active() const { return result_ && result_->IsOpen(); }

void StoredProc::Close() {
  // The result is closed explicitly before being released.
  if (result_) result_->Close();
  result_.reset();
}

ResultSet& StoredProc::Result() {
  if (!Active()) throw DatabaseError("Procedure " + name_ + ": dataset not open");
  return *result_;
}

// Declared columns are matched by HasField; the first missing one throws.
void StoredProc::CheckDeclaredColumns(const ResultSet& result) const {
  for (const std::string& column : declared_columns_) {
    if (!result.HasField(column)) {
      throw DatabaseError("Procedure " + name_ + ": field '" + column + "' not found");
    }
  }
}

}  // namespace sorrel::db
