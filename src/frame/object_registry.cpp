// TEMPORARY stand-in until the object registry lands (see object_registry.h).
#include "frame/object_registry.h"

namespace sorrel {

ObjectRegistry& ObjectRegistry::Instance() {
  static ObjectRegistry registry;
  return registry;
}

std::string ObjectRegistry::ServerFileOf(const std::string&) const { return std::string(); }

}  // namespace sorrel
