// FileExists: whether a name is an existing file, as the host's file-exists check answers:
// true for any entry that is not a folder. Never throws; thread-safe.
#pragma once

#include <sys/stat.h>

#include <string>

namespace sorrel {

inline bool FileExists(const std::string& path) noexcept {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace sorrel
