// OdbcParameters: a parameter list bound to an ODBC statement, and its execution.
//
// Parameter i of the list is ODBC parameter i + 1 - first (for a procedure call, position 0
// is the return value: the "?" before "="). Binding follows PlanBinding. Inputs point into the
// list's values, which must stay unchanged and alive until Execute returns; texts and blobs
// beyond kLongDataThreshold are sent after SQLExecDirect in pieces (SQLPutData), straight from
// the value's bytes. On the wide-character path (odbc_text.h) texts go as UTF-16, converted
// into the slot at binding. Outputs land in buffers of this object and are read with OutputValue once
// every result of the statement has been read. One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "db/odbc/odbc_call.h"
#include "db/odbc/odbc_handles.h"
#include "db/procedure.h"

namespace sorrel::db {

class OdbcParameters {
 public:
  // Binds every parameter from position first on (first 1: a call without its return value).
  // Throws DatabaseError.
  OdbcParameters(const OdbcHandle& statement, const std::vector<ParamInfo>& params, size_t first = 0);
  OdbcParameters(const OdbcParameters&) = delete;
  OdbcParameters& operator=(const OdbcParameters&) = delete;

  // Runs the text with the bound values. Throws DatabaseError with the driver's message.
  void Execute(const std::string& text);

  // The value an output parameter (or the return value) came back with; NULL when the
  // driver gave none.
  Value OutputValue(size_t position) const;

 private:
  struct Slot {
    ParameterBinding binding;
    const Value* value = nullptr;
    SQLLEN indicator = 0;
    SQLBIGINT integer = 0;
    double number = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    std::string buffer;     // text and blob outputs
    std::string converted;  // a text input as the driver takes it, where that is not UTF-8
  };

  void Bind(size_t position, const ParamInfo& param);
  SQLPOINTER PrepareBuffer(Slot& slot, size_t position, const ParamInfo& param);
  void SendPieces(const Slot& slot);
  // The bytes of an input as bound: its text converted, or the value's own bytes.
  static const std::string& InputBytes(const Slot& slot);

  const OdbcHandle& statement_;
  size_t first_;
  std::vector<Slot> slots_;  // by position; those before first_ stay unbound
};

}  // namespace sorrel::db
