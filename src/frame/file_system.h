// FileSystem: the questions and small changes about directory entries that the objects ask
// of the platform, for names in UTF-8 (POSIX calls on Linux, the wide-character API on
// Windows: file_system_posix.cpp, file_system_win32.cpp). None of them throws; thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "frame/env.h"

namespace sorrel {

// False for "" and for a name holding NUL: the system reads a name only up to its first NUL,
// so such a name would stand for another file than the text says.
inline bool IsUsableFileName(const std::string& path) noexcept {
  return !path.empty() && path.find('\0') == std::string::npos;
}

// Whether a name is an existing file, as the host's file-exists check answers: true for any
// entry that is not a folder.
bool FileExists(const std::string& path) noexcept;

// True for any entry under the name, folder or not.
bool EntryExists(const std::string& path) noexcept;

bool IsFolder(const std::string& path) noexcept;

// Creates the folder and every missing parent; true when it is there afterwards.
bool CreateFolderChain(const std::string& folder) noexcept;

// The local last-write time of the entry (file or folder), to the second.
std::optional<LocalDateTime> LastWriteTimeOf(const std::string& path) noexcept;

// Size in bytes of the entry (a folder's is what the platform says); -1 when there is none.
int64_t EntrySizeOf(const std::string& path) noexcept;

// Removes the entry when it is a file or a symbolic link (the link itself), never a folder.
// True when it was removed.
bool RemoveFile(const std::string& path) noexcept;

// Renames from over to, replacing a file there. True when done; errno tells why not.
bool RenameReplacing(const std::string& from, const std::string& to) noexcept;

// std::fopen for a UTF-8 name; nullptr on failure (a name holding NUL included).
std::FILE* OpenCFile(const std::string& path, const char* mode) noexcept;

// Opens a log file for appending (binary), creating it when missing; nullptr on failure. On
// Linux a file it creates in a folder with the set-group-ID bit gets mode 0660 whatever the
// umask: such a folder is shared by a group (the service's user and the administrators who
// run the host by hand), and whoever writes the first line, the others must still append.
// Elsewhere, and on Windows, it is std::fopen(path, "ab").
std::FILE* OpenLogFileForAppend(const std::string& path) noexcept;

#ifdef _WIN32
// errno for GetLastError(), so that Windows failures read like POSIX ones in messages.
int ErrnoOfLastWindowsError() noexcept;
#endif

}  // namespace sorrel
