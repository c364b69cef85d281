#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "codecs/posix_file.h"
#include "frame/file_system.h"
#include "frame/wide_text.h"

namespace sorrel {
namespace {

// Closes a handle that has not been handed to the C runtime yet.
class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() {
    if (valid()) CloseHandle(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

HANDLE OpenWide(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags) {
  return CreateFileW(Utf8ToWide(path).c_str(), access, share, nullptr, disposition, flags,
                     nullptr);
}

// Hands the handle to the C runtime, which closes it with the descriptor.
UniqueFd AsDescriptor(UniqueHandle& handle, int flags, const char* what, const std::string& path) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags | _O_BINARY);
  if (fd < 0) ThrowFileError(what, path, EMFILE);
  handle.release();
  return UniqueFd(fd);
}

bool InformationOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(handle, &info) != 0;
}

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsFolderEntry(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// True when the entry under path is something a write must not go through: a reparse point
// (symbolic link, junction) that is not a folder, or a file with further hard links. False
// when there is none.
bool MustBeReplaced(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || IsFolderEntry(attributes)) return false;
  if (IsReparsePoint(attributes)) return true;
  UniqueHandle entry(OpenWide(path, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT));
  BY_HANDLE_FILE_INFORMATION info{};
  return entry.valid() && InformationOf(entry.get(), info) && info.nNumberOfLinks > 1;
}

}  // namespace

UniqueFd OpenForSharedReading(const std::string& path) {
  if (!IsUsableFileName(path)) ThrowFileError("Cannot open file", path, ENOENT);
  UniqueHandle handle(OpenWide(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
  if (!handle.valid()) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) {
      throw Error("Cannot open file " + path + ": it is locked by another process");
    }
    ThrowFileError("Cannot open file", path, ErrnoOfLastWindowsError());
  }
  // Only disk files are read: a pipe or a device would never end or never answer.
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
    throw Error("Cannot open file " + path + ": not a regular file");
  }
  return AsDescriptor(handle, _O_RDONLY, "Cannot open file", path);
}

uint64_t SizeOfOpenFile(const UniqueFd& fd, const std::string& path) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd.get()));
  LARGE_INTEGER size{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size)) {
    ThrowFileError("Cannot read file", path, ErrnoOfLastWindowsError());
  }
  return static_cast<uint64_t>(size.QuadPart);
}

void AdviseSequentialReading(const UniqueFd&) {}  // FILE_FLAG_SEQUENTIAL_SCAN at the open

bool CanOpenExclusively(const std::string& path) noexcept {
  if (!IsUsableFileName(path)) return false;
  UniqueHandle handle(OpenWide(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL));
  return handle.valid();
}

UniqueFd CreateUniqueFile(const std::string& path, std::string& name) {
  static std::atomic<unsigned> counter{0};
  if (!IsUsableFileName(path)) ThrowFileError("Cannot create file", path, ENOENT);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char ending[32];
    std::snprintf(ending, sizeof ending, ".part-%05lx%04x",
                  static_cast<unsigned long>(GetCurrentProcessId() & 0xFFFFF),
                  static_cast<unsigned>((counter++ ^ GetTickCount()) & 0xFFFF));
    const std::string candidate = path + ending;
    UniqueHandle handle(OpenWide(candidate, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL));
    if (handle.valid()) {
      name = candidate;
      return AsDescriptor(handle, _O_WRONLY, "Cannot create file", path);
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  ThrowFileError("Cannot create file", path, ErrnoOfLastWindowsError());
}

UniqueFd OpenReplacing(const std::string& path) {
  if (!IsUsableFileName(path)) ThrowFileError("Cannot create file", path, ENOENT);
  if (MustBeReplaced(path) && !DeleteFileW(Utf8ToWide(path).c_str()) &&
      GetLastError() != ERROR_FILE_NOT_FOUND) {
    ThrowFileError("Cannot replace file", path, ErrnoOfLastWindowsError());
  }
  // OPEN_REPARSE_POINT: a link put under the name meanwhile is opened itself, never followed;
  // the check below refuses it.
  UniqueHandle handle(OpenWide(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT));
  if (!handle.valid()) ThrowFileError("Cannot create file", path, ErrnoOfLastWindowsError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!InformationOf(handle.get(), info)) {
    ThrowFileError("Cannot create file", path, ErrnoOfLastWindowsError());
  }
  // Something put under the name between the check and the open is left alone.
  if (IsReparsePoint(info.dwFileAttributes) || IsFolderEntry(info.dwFileAttributes) ||
      info.nNumberOfLinks > 1 || GetFileType(handle.get()) != FILE_TYPE_DISK) {
    ThrowFileError("Cannot create file", path, EEXIST);
  }
  if (!SetEndOfFile(handle.get())) ThrowFileError("Cannot write file", path, ErrnoOfLastWindowsError());
  return AsDescriptor(handle, _O_WRONLY, "Cannot create file", path);
}

}  // namespace sorrel
