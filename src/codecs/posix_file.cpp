#include "codecs/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "codecs/large_buffer.h"
#include "common/file_exists.h"

namespace sorrel {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

bool TryLockWholeFile(int fd, LockMode mode) {
  const bool exclusive = mode == LockMode::kExclusive;
  // flock() and fcntl record locks live in separate lock tables on Linux; a writer may use
  // either, so both are probed.
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return false;
  struct flock record = {};
  record.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  record.l_whence = SEEK_SET;
  record.l_start = 0;
  record.l_len = 0;  // the whole file, however long it grows
  return ::fcntl(fd, F_OFD_SETLK, &record) == 0;
}

namespace {

// An observed piece is small enough to stay in the core's cache between being observed
// (hashed) and being copied out by write().
constexpr size_t kObservedPiece = size_t{256} << 10;

// Writes all of bytes to fd, showing each piece to on_piece (when given) before it goes.
void WritePieces(int fd, const std::string& path, std::string_view bytes,
                 const WrittenPieceObserver& on_piece) {
  const size_t piece = on_piece ? kObservedPiece : bytes.size();
  for (size_t start = 0; start < bytes.size(); start += piece) {
    const std::string_view part = bytes.substr(start, piece);
    if (on_piece) on_piece(part);
    size_t done = 0;
    while (done < part.size()) {
      const ssize_t put = ::write(fd, part.data() + done, part.size() - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        ThrowFileError("Cannot write file", path, errno);
      }
      done += static_cast<size_t>(put);
    }
  }
}

// True when the entry under path is something a write must not go through: anything but a
// folder or a regular file of its own (no further hard links). False when there is none.
bool MustBeReplaced(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return false;  // opening it fails with a clear error
  return !S_ISREG(info.st_mode) || info.st_nlink > 1;
}

}  // namespace

void ThrowFileError(const char* what, const std::string& path, int error) {
  throw Error(std::string(what) + " " + path + ": " + std::strerror(error));
}

UniqueFd OpenForSharedReading(const std::string& path) {
  if (!IsUsableFileName(path)) ThrowFileError("Cannot open file", path, ENOENT);
  // O_NONBLOCK: opening a FIFO must not wait for a writer. Only files (and folders, whose
  // reads fail on their own) are read: a FIFO or a device such as /dev/zero would hold the
  // call up for ever.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) ThrowFileError("Cannot open file", path, errno);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) ThrowFileError("Cannot open file", path, errno);
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    throw Error("Cannot open file " + path + ": not a regular file");
  }
  if (::fcntl(fd.get(), F_SETFL, 0) != 0) ThrowFileError("Cannot open file", path, errno);
  if (!TryLockWholeFile(fd.get(), LockMode::kShared)) {
    throw Error("Cannot open file " + path + ": it is locked by another process");
  }
  return fd;
}

std::string ReadWholeFile(const std::string& path, size_t max_size) {
  UniqueFd fd = OpenForSharedReading(path);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) ThrowFileError("Cannot read file", path, errno);
  if (S_ISDIR(info.st_mode)) ThrowFileError("Cannot read file", path, EISDIR);
  if (static_cast<uint64_t>(info.st_size) > max_size) {
    throw FileTooLargeError("File too large (" + std::to_string(info.st_size) + " bytes, at most " +
                            std::to_string(max_size) + "): " + path);
  }
  std::string bytes;
  ResizeLargeBuffer(bytes, static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot read file", path, errno);
    }
    if (got == 0) break;  // the file shrank meanwhile: keep what is there
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

UniqueFd OpenReplacing(const std::string& path) {
  if (!IsUsableFileName(path)) ThrowFileError("Cannot create file", path, ENOENT);
  if (MustBeReplaced(path) && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
    ThrowFileError("Cannot replace file", path, errno);
  }
  // O_NONBLOCK: a FIFO put there meanwhile must not hold the call up; the check below refuses it.
  UniqueFd fd(::open(path.c_str(),
                     O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd.valid()) ThrowFileError("Cannot create file", path, errno);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) ThrowFileError("Cannot create file", path, errno);
  // Something put under the name between the check and the open is left alone.
  if (!S_ISREG(info.st_mode) || info.st_nlink > 1) {
    ThrowFileError("Cannot create file", path, EEXIST);
  }
  if (::ftruncate(fd.get(), 0) != 0) ThrowFileError("Cannot write file", path, errno);
  if (::fcntl(fd.get(), F_SETFL, 0) != 0) ThrowFileError("Cannot write file", path, errno);
  return fd;
}

void WriteWholeFile(const std::string& path, std::string_view bytes,
                    const WrittenPieceObserver& on_piece) {
  UniqueFd fd = OpenReplacing(path);
  WritePieces(fd.get(), path, bytes, on_piece);
  if (::close(fd.release()) != 0) ThrowFileError("Cannot write file", path, errno);
}

}  // namespace sorrel
