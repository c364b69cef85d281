// The stored design of the WebUtls object: the declared parameters and result columns of its
// thirteen stored-procedure components.
//
// Parameters start at position 1 (position 0 is the return value, added by StoredProc);
// every one is an input, nullable, and NULL until a member sets it. Declared columns must be
// in the procedure's result or opening it fails; other columns are read by name from
// whatever the procedure returns. Built once; thread-safe to read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/procedure.h"

namespace sorrel {

struct ProcedureDesign {
  std::string component;  // "spDocView"
  std::string procedure;  // "uspDocumentView;1"
  std::vector<db::ParamInfo> params;
  std::vector<std::string> declared_columns;
};

// The thirteen components in the order of the design.
const std::vector<ProcedureDesign>& WebUtlsProcedureDesigns();
// The design of one component. REQUIRES: the component is one of the thirteen.
const ProcedureDesign& WebUtlsProcedureDesign(std::string_view component);

}  // namespace sorrel
