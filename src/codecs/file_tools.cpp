#include "codecs/file_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <limits>
#include <string_view>

#include "codecs/posix_file.h"
#include "frame/automation_date.h"
#include "frame/env.h"

namespace sorrel {
namespace {

// From the last full stop of the name part on, full stop included; "" when there is none.
std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

bool IsFileInUse(const std::string& path) noexcept {
  if (!FileExists(path)) return false;
  const std::string extension = LowerExtension(path);
  if (!extension.empty() && std::string_view(kNeverInUseExtensions).find(extension) != std::string_view::npos) {
    return false;
  }
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return true;
  return !TryLockWholeFile(fd.get(), LockMode::kExclusive);
}

double GetFileDateTime(Env& env, const std::string& path) noexcept {
  struct stat info;
  struct tm local;
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    return EncodeAutomationDate(env.Now());
  }
  const time_t seconds = info.st_mtim.tv_sec;
  if (::localtime_r(&seconds, &local) == nullptr) return EncodeAutomationDate(env.Now());
  LocalDateTime time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec & ~1, 0};
  return EncodeAutomationDate(time);
}

int32_t GetFileSizeByName(const std::string& path) noexcept {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  if (info.st_size > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(info.st_size);
}

}  // namespace sorrel
