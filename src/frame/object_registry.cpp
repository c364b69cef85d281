/*
 * Keeps the creatable classes in a vector under one mutex, matched by ProgID without regard to
 * case. Register adds or replaces an entry. Find copies the entry out under the lock, and
 * ServerFileOf and Create work on that copy, so a factory runs with the lock released.
 */
#include "frame/object_registry.h"

#include "frame/ascii_case.h"

namespace sorrel {

ObjectRegistry& ObjectRegistry::Instance() {
  static ObjectRegistry registry;
  return registry;
}

void ObjectRegistry::Register(const DispatchTable& table, ObjectFactory factory) {
  // The module's file is looked up before the lock is taken, so that lookup never holds back other
  // callers.
  ObjectClass entry{&table, factory,
                    ModuleFileOf(reinterpret_cast<const void*>(factory))};
  std::lock_guard lock(mutex_);
  for (ObjectClass& existing : classes_) {
    if (EqualsIgnoringCase(existing.identity().progid, table.identity().progid)) {
      existing = std::move(entry);
      return;
    }
  }
  classes_.push_back(std::move(entry));
}

std::unique_ptr<ObjectClass> ObjectRegistry::Find(std::string_view progid) const {
  std::lock_guard lock(mutex_);
  for (const ObjectClass& entry : classes_) {
    if (EqualsIgnoringCase(entry.identity().progid, progid)) {
      return std::make_unique<ObjectClass>(entry);
    }
  }
  return nullptr;
}

std::string ObjectRegistry::ServerFileOf(std::string_view progid) const {
  const auto entry = Find(progid);
  return entry ? entry->server_file : std::string();
}

std::unique_ptr<AutomationObject> ObjectRegistry::Create(std::string_view progid, Env& env) const {
  const auto entry = Find(progid);
  return entry ? entry->factory(env) : nullptr;
}

}  // namespace sorrel
