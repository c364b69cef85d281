#include "frame/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "frame/file_path.h"

namespace sorrel {
namespace {

bool StatOf(const std::string& path, struct stat& info) {
  return IsUsableFileName(path) && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool FileExists(const std::string& path) noexcept {
  struct stat info {};
  return StatOf(path, info) && !S_ISDIR(info.st_mode);
}

bool EntryExists(const std::string& path) noexcept {
  struct stat info {};
  return StatOf(path, info);
}

bool IsFolder(const std::string& path) noexcept {
  struct stat info {};
  return StatOf(path, info) && S_ISDIR(info.st_mode);
}

bool CreateFolderChain(const std::string& folder) noexcept {
  if (!IsUsableFileName(folder)) return false;
  std::error_code ignored;
  std::filesystem::create_directories(Utf8Path(folder), ignored);
  return IsFolder(folder);
}

std::optional<LocalDateTime> LastWriteTimeOf(const std::string& path) noexcept {
  struct stat info {};
  if (!StatOf(path, info)) return std::nullopt;
  std::tm local{};
  const time_t seconds = info.st_mtime;
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec, 0};
}

int64_t EntrySizeOf(const std::string& path) noexcept {
  struct stat info {};
  return StatOf(path, info) ? static_cast<int64_t>(info.st_size) : -1;
}

bool RemoveFile(const std::string& path) noexcept {
  // unlink never removes a folder, and removes a symbolic link itself.
  return IsUsableFileName(path) && ::unlink(path.c_str()) == 0;
}

bool RenameReplacing(const std::string& from, const std::string& to) noexcept {
  if (!IsUsableFileName(from) || !IsUsableFileName(to)) {
    errno = ENOENT;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::FILE* OpenCFile(const std::string& path, const char* mode) noexcept {
  return IsUsableFileName(path) ? std::fopen(path.c_str(), mode) : nullptr;
}

}  // namespace sorrel
