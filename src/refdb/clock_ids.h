// Identifiers that the reference procedures give their own rows (backups, mails): the
// clock's local time as 17 digits, yyyymmddhhnnsszzz, like the ids the objects make, moved
// past the largest id already in the table so that two rows never share one: the procedure's
// write transaction keeps other connections from taking the same id between the read and
// the insert.
// Thread safety: as the calling connection (one thread at a time).
#pragma once

#include <string>

#include "db/sqlite/procedure_registry.h"

namespace sorrel::refdb {

// A 17-digit id from the procedure's clock, greater than every id in table.column.
std::string NewRowId(db::ProcedureContext& context, const std::string& table,
                     const std::string& column);

}  // namespace sorrel::refdb
