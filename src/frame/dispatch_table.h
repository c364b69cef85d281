// DispatchTable: one automation interface as data: its identity and its members.
//
// A row is a member as the interface declares it (a read-write property is one row); the
// operations are what a late-bound caller invokes: one per method, and per property its
// read before its write, under the property's dispid. Members are found by name (without
// regard to case) or by dispid.
//
// Each value a caller passes carries its role: whether it names a database, a place in the
// file system, the acting user, the client's address or a document. The host's guards read
// the roles from here, so a new member or a moved parameter takes its guard with it.
//
// Tables are built once and never change; reading them is thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorrel {

enum class MemberKind { kMethod, kPropertyGet, kPropertyPut };
enum class MemberAccess { kMethod, kReadOnly, kWriteOnly, kReadWrite };
enum class Passing { kByValue, kByReference, kInOut };
// kNone only as the result of a property write.
enum class ValueType { kNone, kVariant, kInt8, kInt32 };

// What a value the member reads names. Values the member only writes (out-values) and values
// of no concern to a guard are kPlain.
enum class ArgumentRole {
  kPlain,
  kDatabase,       // a connection string
  kFolder,         // a folder the member writes into (it adds the delimiter)
  kFolderPrefix,   // a folder and the start of a file name: files go beside its last "/"
  kFile,           // a file the member reads, writes or deletes
  kContact,        // a ContactID the member acts or records as
  kClientAddress,  // the client's address the member records
  kDocument,       // a DocumentID
};

struct ParamSpec {
  std::string name;
  Passing passing = Passing::kByValue;
  ValueType type = ValueType::kVariant;
  ArgumentRole role = ArgumentRole::kPlain;
};

// One member as declared.
struct MemberRow {
  int32_t dispid = 0;
  std::string name;
  MemberAccess access = MemberAccess::kMethod;
  std::vector<ParamSpec> params;  // methods only
  ValueType result = ValueType::kVariant;
  ArgumentRole role = ArgumentRole::kPlain;  // properties only: what a written value names
};

// One invocable operation. A property read has no parameters; a write has one by-value
// variant parameter, "Value", with the property's role, and no result.
struct Operation {
  int32_t dispid = 0;
  std::string name;
  MemberKind kind = MemberKind::kMethod;
  std::vector<ParamSpec> params;
  ValueType result = ValueType::kVariant;
};

// Who the interface belongs to: the object class, its ProgID and type library.
struct InterfaceIdentity {
  std::string progid;               // "Sorrel.WebUtls"
  std::string class_name;           // "WebUtls"
  std::string class_id;             // "{E7AA3042-...}"
  std::string class_description;    // "WebUtls Object"
  std::string interface_name;       // "IWebUtls"
  std::string interface_id;
  std::string interface_description;
  std::string type_library_name;    // "Sorrel"
  std::string type_library_id;
  std::string type_library_version; // "1.0"
  uint32_t type_library_locale = 0; // 0x409
  std::string type_library_help;    // "" when it has none
};

class DispatchTable {
 public:
  DispatchTable(InterfaceIdentity identity, std::vector<MemberRow> rows);

  const InterfaceIdentity& identity() const { return identity_; }
  const std::vector<MemberRow>& rows() const { return rows_; }
  const std::vector<Operation>& operations() const { return operations_; }

  // The member row, or nullptr.
  const MemberRow* FindRow(std::string_view name) const;
  const MemberRow* FindRow(int32_t dispid) const;
  // The operation of that kind, or nullptr when the member is unknown or lacks that kind.
  const Operation* Find(std::string_view name, MemberKind kind) const;
  const Operation* Find(int32_t dispid, MemberKind kind) const;

 private:
  InterfaceIdentity identity_;
  std::vector<MemberRow> rows_;
  std::vector<Operation> operations_;
};

// Builders that keep the interface tables short.
inline ParamSpec ByValue(std::string name, ValueType type = ValueType::kVariant) {
  return {std::move(name), Passing::kByValue, type, ArgumentRole::kPlain};
}
inline ParamSpec ByRef(std::string name, ArgumentRole role = ArgumentRole::kPlain) {
  return {std::move(name), Passing::kByReference, ValueType::kVariant, role};
}
inline ParamSpec InOut(std::string name) {
  return {std::move(name), Passing::kInOut, ValueType::kVariant, ArgumentRole::kPlain};
}
inline MemberRow MethodRow(int32_t dispid, std::string name, std::vector<ParamSpec> params) {
  return {dispid, std::move(name), MemberAccess::kMethod, std::move(params), ValueType::kVariant,
          ArgumentRole::kPlain};
}
inline MemberRow PropertyRow(int32_t dispid, std::string name, MemberAccess access,
                             ValueType type = ValueType::kVariant) {
  return {dispid, std::move(name), access, {}, type, ArgumentRole::kPlain};
}
inline MemberRow PropertyRow(int32_t dispid, std::string name, MemberAccess access, ArgumentRole role) {
  return {dispid, std::move(name), access, {}, ValueType::kVariant, role};
}

const char* MemberKindName(MemberKind kind);  // "method", "property get", "property put"

// The two interfaces of this system.
const DispatchTable& WebUtlsInterface();  // IWebUtls, "Sorrel.WebUtls"
const DispatchTable& DmInterface();       // Idm, "UlxQuizbox.dm"

}  // namespace sorrel
