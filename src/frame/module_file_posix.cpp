#include "frame/module_file.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string_view>

namespace sorrel {

std::string ProgramFile() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string ModuleFileOf(const void* function_address) {
  Dl_info info{};
  if (dladdr(function_address, &info) == 0 || info.dli_fname == nullptr) return "";
  // glibc names the executable itself by argv[0], which may be relative or a bare name
  // found on PATH; its own link in /proc is the reliable name then.
  const std::string_view name = info.dli_fname;
  if (name.empty() || name == program_invocation_name) return ProgramFile();
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
  return ProgramFile();
}

}  // namespace sorrel
