// posix_file: a file descriptor that closes itself, the advisory-lock probe that stands in
// for the Windows share modes on POSIX, and whole-file reads and writes.
//
// POSIX has no open that denies sharing. The rule used instead: a file is "held" by another
// process when that process has an advisory lock on it that conflicts with ours: a flock()
// lock, or a record lock of fcntl (classic or open-file-description). Taking the probe lock
// also keeps cooperating writers out for as long as the descriptor stays open; closing the
// descriptor releases it. Thread-safe: no shared state.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "frame/error.h"

namespace sorrel {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

enum class LockMode { kShared, kExclusive };

// Takes a non-blocking advisory lock of the whole file on fd: flock() and an
// open-file-description record lock (read lock for kShared, write lock for kExclusive, so fd
// must be open for writing then). False when another holder's lock conflicts.
bool TryLockWholeFile(int fd, LockMode mode);

// Opens the file for reading and takes a shared lock (see above). Throws Error when it
// cannot be opened (a name holding NUL included), is no file (a FIFO, socket or device,
// which would never end or never answer; a folder opens, its reads fail) or another process
// holds an exclusive lock on it.
UniqueFd OpenForSharedReading(const std::string& path);

// Throws Error with "<what> <path>: <system error text>".
[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int error);

// A file longer than a reader accepts.
class FileTooLargeError : public Error {
 public:
  explicit FileTooLargeError(const std::string& message) : Error(message) {}
};

// The whole file in one buffer sized from its length. Throws FileTooLargeError when it is
// longer than max_size, Error when it cannot be opened or read or another process holds an
// exclusive advisory lock on it.
std::string ReadWholeFile(const std::string& path, size_t max_size);

// Opens path for writing as an empty regular file that no other name shares, creating it when
// missing. An entry there that is not such a file (a symbolic link, a file with further hard
// links, a FIFO, a socket, a device) is removed first and a new file made in its place, so a
// write never goes through the name to another file; the last component is never followed
// (O_NOFOLLOW). Throws Error when the file cannot be made (a folder of that name, no rights,
// a name holding NUL).
UniqueFd OpenReplacing(const std::string& path);

// Sees each piece of a file's bytes just before it is written (a hash computed in the same
// pass as the write, while the piece is still in the cache).
using WrittenPieceObserver = std::function<void(std::string_view piece)>;

// Creates the file or replaces it (see OpenReplacing) with bytes. When on_piece is given, the
// bytes go out in pieces of a few hundred KiB and each is shown to it first, in order; all
// bytes are shown once the call returns. Throws Error on failure.
void WriteWholeFile(const std::string& path, std::string_view bytes,
                    const WrittenPieceObserver& on_piece = nullptr);

}  // namespace sorrel
