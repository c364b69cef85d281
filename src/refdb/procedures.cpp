/*
 * Builds the registry of every area's reference procedures once, on first call, and hands it to
 * the embedded databases; the function-local static is initialized once, even under concurrent
 * first calls, and lives until program exit.
 */
#include "refdb/procedure_areas.h"
#include "refdb/reference_database.h"

namespace sorrel::refdb {

const db::ProcedureRegistry& ReferenceProcedures() {
  static const db::ProcedureRegistry registry = [] {
    db::ProcedureRegistry procedures;
    RegisterEventProcedures(procedures);
    RegisterDocumentProcedures(procedures);
    RegisterCheckInOutProcedures(procedures);
    RegisterMailProcedures(procedures);
    RegisterTestProcedures(procedures);
    RegisterApprovalProcedures(procedures);
    RegisterThumbnailProcedures(procedures);
    return procedures;
  }();
  return registry;
}

void UseReferenceProcedures() { db::SetEmbeddedProcedures(&ReferenceProcedures()); }

}  // namespace sorrel::refdb
