// TEMPORARY stand-in until the object registry lands: it knows no ProgID yet. Delete this
// file and object_registry.cpp when the real registry is merged.
#pragma once

#include <string>

namespace sorrel {

class ObjectRegistry {
 public:
  static ObjectRegistry& Instance();
  std::string ServerFileOf(const std::string& progid) const;
};

}  // namespace sorrel
