#include "host/demo_database.h"

#include <iostream>

namespace sorrel::host {

int CreateDemoDatabaseCommand(const std::string& file) {
  // The reference database is not built yet on this branch.
  std::cerr << "sorrel-host demo-db: not built yet (cannot create " << file << ")\n";
  return 1;
}

}  // namespace sorrel::host
