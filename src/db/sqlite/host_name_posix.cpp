/*
 * Returns the machine's host name, or empty when gethostname fails.
 */
#include <unistd.h>

#include "db/host_name.h"

namespace sorrel::db {

std::string MachineHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

}  // namespace sorrel::db
