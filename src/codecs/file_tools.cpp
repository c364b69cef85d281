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

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

}  // namespace

double AutomationDateOf(const LocalDateTime& time) {
  static const int64_t kEpoch = DaysFromCivil(1899, 12, 30);
  const int64_t days = DaysFromCivil(time.year, time.month, time.day) - kEpoch;
  const double fraction =
      ((time.hour * 60.0 + time.minute) * 60.0 + time.second + time.millisecond / 1000.0) / 86400.0;
  // Before the epoch the fraction counts away from zero, as automation dates do.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

bool FileExists(const std::string& path) noexcept {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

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
    return AutomationDateOf(env.Now());
  }
  const time_t seconds = info.st_mtim.tv_sec;
  if (::localtime_r(&seconds, &local) == nullptr) return AutomationDateOf(env.Now());
  LocalDateTime time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec & ~1, 0};
  return AutomationDateOf(time);
}

int32_t GetFileSizeByName(const std::string& path) noexcept {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  if (info.st_size > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(info.st_size);
}

}  // namespace sorrel
