// ObjectRegistry: the creatable object classes of this process, by ProgID.
//
// It stands where a component runtime's registry and class factories stand: each class is
// entered once with its dispatch table (ProgID, class id, interface, description) and a
// factory, and the registry remembers the file of the module that holds the factory (in a
// static build the executable itself, on Windows the DLL). ProgIDs are compared without
// regard to case.
//
// Registration happens at start (the host calls RegisterWebUtls and RegisterDm) and in
// tests; registering a ProgID again replaces the entry. All members are thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "frame/automation_object.h"
#include "frame/dispatch_table.h"
#include "frame/module_file.h"

namespace sorrel {

class Env;

// Makes a new object of one class. A plain function, so that its module can be found.
using ObjectFactory = std::unique_ptr<AutomationObject> (*)(Env& env);

struct ObjectClass {
  const DispatchTable* table = nullptr;
  ObjectFactory factory = nullptr;
  std::string server_file;  // "" when the module's file could not be found

  const InterfaceIdentity& identity() const { return table->identity(); }
};

class ObjectRegistry {
 public:
  static ObjectRegistry& Instance();

  void Register(const DispatchTable& table, ObjectFactory factory);
  // A copy of the entry, or nullptr when the ProgID is not registered.
  std::unique_ptr<ObjectClass> Find(std::string_view progid) const;
  // The file of the module that implements the ProgID, or "" when it is not registered.
  std::string ServerFileOf(std::string_view progid) const;
  // A new object, or nullptr when the ProgID is not registered.
  std::unique_ptr<AutomationObject> Create(std::string_view progid, Env& env) const;

 private:
  mutable std::mutex mutex_;
  std::vector<ObjectClass> classes_;
};

}  // namespace sorrel
