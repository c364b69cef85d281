// Every test and in-process benchmark program plays the host: its embedded databases answer
// the reference procedures. Linked into each such program as an object of its own, so the
// installation always runs.
#include "refdb/reference_database.h"

namespace {

[[maybe_unused]] const bool kInstalled = [] {
  sorrel::refdb::UseReferenceProcedures();
  return true;
}();

}  // namespace
