// The demo-db sub-command: creates the demo database in a file. Prints what it did; returns
// the exit code.
#pragma once

#include <string>

namespace sorrel::host {

int CreateDemoDatabaseCommand(const std::string& file);

}  // namespace sorrel::host
