// file_tools: questions about a file on disk for check-in, draft upload and the file
// properties member. None of them throws. Thread-safe: no shared state.
#pragma once

#include <cstdint>
#include <string>

#include "frame/file_system.h"

namespace sorrel {

class Env;

// Extensions whose files are never probed for use: viewers keep such files open while
// showing them. Matched as a piece of this text, so ".jp", ".pd" and "." match too.
inline constexpr const char* kNeverInUseExtensions = ".pdf,.jpg,.jpeg,.tif,.gif,.zip";

// True when a file exists under the name and another process holds it. A missing file (or
// a folder) and a file whose lower-cased extension is a piece of kNeverInUseExtensions are
// not in use (the latter is not even opened). Any other file is opened for reading and
// writing with no sharing; it is in use when that fails (rights, read-only file, another
// process holds it open; on POSIX, which has no open that denies sharing: another holder has
// an advisory lock on it, flock or a fcntl record lock).
bool IsFileInUse(const std::string& path) noexcept;

// The local last-write time of the file, seconds rounded down to an even number (the DOS
// file time), as an automation date. The current local time from env when the time cannot
// be read (missing file, folder).
double GetFileDateTime(Env& env, const std::string& path) noexcept;

// Size in bytes of the directory entry (file or folder); -1 when there is none. A size of
// 2 GiB or more does not fit the result and also gives -1.
int32_t GetFileSizeByName(const std::string& path) noexcept;

}  // namespace sorrel
