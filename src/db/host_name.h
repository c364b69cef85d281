// The machine's own name: what host_name() answers on a connection whose string names no
// workstation id (sqlite/host_name_posix.cpp, sqlite/host_name_win32.cpp). Thread-safe.
#pragma once

#include <string>

namespace sorrel::db {

// The machine's host name ("" when it cannot be read).
std::string MachineHostName();

}  // namespace sorrel::db
