// FileExists: whether a name is an existing file, as the host's file-exists check answers:
// true for any entry that is not a folder. Never throws; thread-safe.
#pragma once

#include <sys/stat.h>

#include <string>

namespace sorrel {

// False for "" and for a name holding NUL: the system reads a name only up to its first NUL,
// so such a name would stand for another file than the text says.
inline bool IsUsableFileName(const std::string& path) noexcept {
  return !path.empty() && path.find('\0') == std::string::npos;
}

inline bool FileExists(const std::string& path) noexcept {
  struct stat info {};
  return IsUsableFileName(path) && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace sorrel
