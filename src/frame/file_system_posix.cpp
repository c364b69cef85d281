#include "frame/file_system.h"

#include <fcntl.h>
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

bool InSetGroupIdFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return StatOf(folder, info) && (info.st_mode & S_ISGID) != 0;
}

// Opens an existing file for appending, else creates it (-1 when neither works). Of two
// processes creating it at once, the one that loses opens the winner's file.
int OpenOrCreateForAppend(const std::string& path, bool& created) {
  constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC;
  created = false;
  int fd = ::open(path.c_str(), kAppend);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(path.c_str(), kAppend | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  return errno == EEXIST ? ::open(path.c_str(), kAppend) : -1;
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

std::FILE* OpenLogFileForAppend(const std::string& path) noexcept {
  if (!IsUsableFileName(path)) return nullptr;
  bool created = false;
  const int fd = OpenOrCreateForAppend(path, created);
  if (fd < 0) return nullptr;
  // fchmod, not the mode of open: the umask (022 for root's shell, 027 for the service)
  // would take the group's write bit away again.
  if (created && InSetGroupIdFolder(path)) ::fchmod(fd, 0660);
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace sorrel
