#include "host/demo_database.h"

#include <iostream>

#include "frame/env.h"
#include "refdb/reference_database.h"

namespace sorrel::host {

int CreateDemoDatabaseCommand(const std::string& file) {
  refdb::CreateDemoDatabase(file, Env::Default());
  std::cout << "created " << file << " (" << refdb::ConnectionStringFor(file) << ")\n";
  return 0;
}

}  // namespace sorrel::host
