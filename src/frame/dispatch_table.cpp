/*
 * Builds, once per interface, the operations a late-bound caller may invoke from the declared
 * member rows, and looks up rows and operations. Each row gives one operation per kind it allows,
 * in row order. Lookups are linear scans that return the first match, so a duplicated name or
 * dispid resolves to its earliest entry. A name is compared without regard to ASCII case.
 */
#include "frame/dispatch_table.h"

#include "frame/ascii_case.h"

namespace sorrel {
namespace {

// The operation starts with no parameters and the row's result type, which is all a property read
// needs. A method takes the row's parameters; a property write gets its single parameter and has
// no result.
Operation MakeOperation(const MemberRow& row, MemberKind kind) {
  Operation op{row.dispid, row.name, kind, {}, row.result};
  if (kind == MemberKind::kMethod) op.params = row.params;
  if (kind == MemberKind::kPropertyPut) {
    // The property's role moves to this parameter, so a guard reading parameter roles finds what a
    // written value names.
    op.params = {{"Value", Passing::kByValue, ValueType::kVariant, row.role}};
    op.result = ValueType::kNone;
  }
  return op;
}

}  // namespace

DispatchTable::DispatchTable(InterfaceIdentity identity, std::vector<MemberRow> rows)
    : identity_(std::move(identity)), rows_(std::move(rows)) {
  for (const MemberRow& row : rows_) {
    switch (row.access) {
      case MemberAccess::kMethod:
        operations_.push_back(MakeOperation(row, MemberKind::kMethod));
        break;
      case MemberAccess::kReadOnly:
        operations_.push_back(MakeOperation(row, MemberKind::kPropertyGet));
        break;
      case MemberAccess::kWriteOnly:
        operations_.push_back(MakeOperation(row, MemberKind::kPropertyPut));
        break;
      // Pushing the read before the write keeps both operations of one property adjacent and in
      // that order.
      case MemberAccess::kReadWrite:
        operations_.push_back(MakeOperation(row, MemberKind::kPropertyGet));
        operations_.push_back(MakeOperation(row, MemberKind::kPropertyPut));
        break;
    }
  }
}

const MemberRow* DispatchTable::FindRow(std::string_view name) const {
  for (const MemberRow& row : rows_) {
    if (EqualsIgnoringCase(row.name, name)) return &row;
  }
  return nullptr;
}

const MemberRow* DispatchTable::FindRow(int32_t dispid) const {
  for (const MemberRow& row : rows_) {
    if (row.dispid == dispid) return &row;
  }
  return nullptr;
}

const Operation* DispatchTable::Find(std::string_view name, MemberKind kind) const {
  // The name goes through its row to the dispid, so a name finds the same operation as the row's
  // dispid.
  const MemberRow* row = FindRow(name);
  return row ? Find(row->dispid, kind) : nullptr;
}

const Operation* DispatchTable::Find(int32_t dispid, MemberKind kind) const {
  for (const Operation& op : operations_) {
    if (op.dispid == dispid && op.kind == kind) return &op;
  }
  return nullptr;
}

const char* MemberKindName(MemberKind kind) {
  switch (kind) {
    case MemberKind::kMethod: return "method";
    case MemberKind::kPropertyGet: return "property get";
    case MemberKind::kPropertyPut: return "property put";
  }
  return "";
}

}  // namespace sorrel
