// posix_file: a file descriptor that closes itself, whole-file reads and writes, and the
// opens that keep other processes from changing a file while it is read.
//
// On POSIX, which has no open that denies sharing, advisory locks stand in for the Windows
// share modes: a file is "held" by another process when that process has an advisory lock
// on it that conflicts with ours: a flock() lock, or a record lock of fcntl (classic or
// open-file-description). Taking the probe lock also keeps cooperating writers out for as
// long as the descriptor stays open; closing the descriptor releases it.
//
// On Windows the opens go through the wide-character API with share modes, and the handle is
// handed to the C runtime as a descriptor: a reader denies writers (FILE_SHARE_READ), so a
// file that another process has open for writing cannot be read, and the probe of "in use"
// asks for no sharing at all. The platform halves are file_open_posix.cpp and
// file_open_win32.cpp. Thread-safe: no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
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

// One read or write call moves at most this many bytes: the C runtime of Windows counts
// them in 32 bits.
inline unsigned TransferSize(size_t wanted) {
  constexpr size_t kMaxTransfer = size_t{1} << 30;
  return static_cast<unsigned>(wanted < kMaxTransfer ? wanted : kMaxTransfer);
}

#ifndef _WIN32
enum class LockMode { kShared, kExclusive };

// Takes a non-blocking advisory lock of the whole file on fd: flock() and an
// open-file-description record lock (read lock for kShared, write lock for kExclusive, so fd
// must be open for writing then). False when another holder's lock conflicts. POSIX only.
bool TryLockWholeFile(int fd, LockMode mode);
#endif

// Opens the file for reading and takes a shared lock (on Windows: denies writers). Throws
// Error when it cannot be opened (a name holding NUL included), is no file (a FIFO, socket or
// device, which would never end or never answer; a folder opens on POSIX, its reads fail) or
// another process holds an exclusive lock on it (on Windows: has it open for writing, or
// denies reading).
UniqueFd OpenForSharedReading(const std::string& path);

// Size in bytes of the file open under fd. Throws Error ("Cannot read file <path>: ...") when
// it cannot be read or fd is a folder.
uint64_t SizeOfOpenFile(const UniqueFd& fd, const std::string& path);

// Tells the system that fd will be read once from start to end (no-op where the open said so).
void AdviseSequentialReading(const UniqueFd& fd);

// True when the existing file can be opened for reading and writing with no sharing: no other
// process holds it (POSIX: it opens for reading and writing and takes an exclusive advisory
// lock). False when it cannot be opened for any reason. Never throws.
bool CanOpenExclusively(const std::string& path) noexcept;

// A new empty file beside path, named after it with ".part-" and a unique ending, open for
// writing and readable for others; `name` gets its path. Throws Error when it cannot be made.
UniqueFd CreateUniqueFile(const std::string& path, std::string& name);

// Throws Error with "<what> <path>: <system error text>".
[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int error);

// A file longer than a reader accepts.
class FileTooLargeError : public Error {
 public:
  explicit FileTooLargeError(const std::string& message) : Error(message) {}
};

// The error of a file longer than max_size bytes: "File too large (N bytes, at most M): path".
FileTooLargeError FileTooLarge(uint64_t size, size_t max_size, const std::string& path);

// Reads up to capacity bytes from fd's position on (retrying interrupted reads); 0 at the
// end. Throws Error ("Cannot read file <path>: ...").
size_t ReadSome(int fd, const std::string& path, char* buffer, size_t capacity);

// Writes all of bytes to fd. Throws Error ("Cannot write file <path>: ...").
void WriteAll(int fd, const std::string& path, std::string_view bytes);

// The whole file in one buffer sized from its length. Throws FileTooLargeError when it is
// longer than max_size, Error when it cannot be opened or read or another process holds an
// exclusive advisory lock on it.
std::string ReadWholeFile(const std::string& path, size_t max_size);

// Opens path for writing as an empty regular file that no other name shares, creating it when
// missing. An entry there that is not such a file (a symbolic link, a file with further hard
// links, a FIFO, a socket, a device; on Windows a reparse point) is removed first and a new
// file made in its place, so a write never goes through the name to another file; the last
// component is never followed (O_NOFOLLOW, FILE_FLAG_OPEN_REPARSE_POINT). Throws Error when
// the file cannot be made (a folder of that name, no rights, a name holding NUL, on Windows a
// file that another process holds without sharing).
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
