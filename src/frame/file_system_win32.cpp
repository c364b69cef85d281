/*
 * Answers the FileSystem questions with the wide-character Windows API. Each UTF-8 name is first
 * checked with IsUsableFileName and converted to UTF-16, and most queries go through one
 * GetFileAttributesExW call whose attribute, time and size fields they read. Failures come back as
 * false, -1, nullopt or nullptr. RenameReplacing sets errno, mapped from GetLastError so that
 * messages read like POSIX ones.
 */
#include "frame/file_system.h"

#include <windows.h>

#include <cerrno>

#include "frame/wide_text.h"

namespace sorrel {
namespace {

bool AttributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return IsUsableFileName(path) &&
         GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data);
}

bool IsFolderAttribute(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

}  // namespace

// Codes not listed fall back to EIO. ERROR_INVALID_NAME counts as a missing entry, like the
// not-found codes.
int ErrnoOfLastWindowsError() noexcept {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    default:
      return EIO;
  }
}

bool FileExists(const std::string& path) noexcept {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return AttributesOf(path, data) && !IsFolderAttribute(data.dwFileAttributes);
}

bool EntryExists(const std::string& path) noexcept {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return AttributesOf(path, data);
}

bool IsFolder(const std::string& path) noexcept {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return AttributesOf(path, data) && IsFolderAttribute(data.dwFileAttributes);
}

bool CreateFolderChain(const std::string& folder) noexcept {
  if (!IsUsableFileName(folder)) return false;
  if (IsFolder(folder)) return true;
  std::wstring wide = Utf8ToWide(folder);
  // Separators are made uniform and trailing ones are dropped, so the prefix loop sees only
  // backslashes: "C:/logs/app/" becomes "C:\logs\app", the loop tries "C:" and "C:\logs", and the
  // next call creates the whole path.
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  while (wide.size() > 1 && wide.back() == L'\\') wide.pop_back();
  // Every prefix up to a delimiter, then the whole: those that exist (the drive, a share, the
  // folders already there) fail harmlessly.
  for (size_t at = wide.find(L'\\', 1); at != std::wstring::npos; at = wide.find(L'\\', at + 1)) {
    CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(wide.c_str(), nullptr);
  return IsFolder(folder);
}

std::optional<LocalDateTime> LastWriteTimeOf(const std::string& path) noexcept {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!AttributesOf(path, data)) return std::nullopt;
  FILETIME local_file_time{};
  SYSTEMTIME local{};
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local_file_time) ||
      !FileTimeToSystemTime(&local_file_time, &local)) {
    return std::nullopt;
  }
  // Milliseconds are set to 0, matching the to-the-second answer of the POSIX stat version.
  return LocalDateTime{local.wYear, local.wMonth,  local.wDay, local.wHour,
                       local.wMinute, local.wSecond, 0};
}

int64_t EntrySizeOf(const std::string& path) noexcept {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!AttributesOf(path, data)) return -1;
  // The two 32-bit halves are joined: high 1 and low 5 give 4294967301 bytes.
  return static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool RemoveFile(const std::string& path) noexcept {
  // DeleteFileW never removes a folder, and removes a symbolic link itself.
  return IsUsableFileName(path) && DeleteFileW(Utf8ToWide(path).c_str());
}

bool RenameReplacing(const std::string& from, const std::string& to) noexcept {
  if (!IsUsableFileName(from) || !IsUsableFileName(to)) {
    errno = ENOENT;
    return false;
  }
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed to disk.
  if (MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = ErrnoOfLastWindowsError();
  return false;
}

std::FILE* OpenCFile(const std::string& path, const char* mode) noexcept {
  if (!IsUsableFileName(path)) return nullptr;
  return _wfopen(Utf8ToWide(path).c_str(), Utf8ToWide(mode).c_str());
}

// This is a plain binary append open, with no group-mode handling.
std::FILE* OpenLogFileForAppend(const std::string& path) noexcept { return OpenCFile(path, "ab"); }

}  // namespace sorrel
