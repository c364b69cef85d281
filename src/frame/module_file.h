// The files of the loaded program and its modules. Never throw; thread-safe.
#pragma once

#include <string>

namespace sorrel {

// The full file name of the loaded module (shared library, DLL or executable) that contains
// the function; "" when it cannot be found.
std::string ModuleFileOf(const void* function_address);

// The full file name of the running program's executable; "" when it cannot be found.
std::string ProgramFile();

}  // namespace sorrel
