#include "frame/object_registry.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "frame/ascii_case.h"

namespace sorrel {
namespace {

std::string ExecutableFile() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string ModuleFileOf(const void* function_address) {
  Dl_info info{};
  if (dladdr(function_address, &info) == 0 || info.dli_fname == nullptr) return "";
  // glibc names the executable itself by argv[0], which may be relative or a bare name
  // found on PATH; its own link in /proc is the reliable name then.
  const std::string_view name = info.dli_fname;
  if (name.empty() || name == program_invocation_name) return ExecutableFile();
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
  return ExecutableFile();
}

ObjectRegistry& ObjectRegistry::Instance() {
  static ObjectRegistry registry;
  return registry;
}

void ObjectRegistry::Register(const DispatchTable& table, ObjectFactory factory) {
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
