#include "codecs/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "frame/file_system.h"

namespace sorrel {
namespace {

// True when the entry under path is something a write must not go through: anything but a
// folder or a regular file of its own (no further hard links). False when there is none.
bool MustBeReplaced(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return false;  // opening it fails with a clear error
  return !S_ISREG(info.st_mode) || info.st_nlink > 1;
}

}  // namespace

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

uint64_t SizeOfOpenFile(const UniqueFd& fd, const std::string& path) {
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) ThrowFileError("Cannot read file", path, errno);
  if (S_ISDIR(info.st_mode)) ThrowFileError("Cannot read file", path, EISDIR);
  return static_cast<uint64_t>(info.st_size);
}

void AdviseSequentialReading(const UniqueFd& fd) {
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool CanOpenExclusively(const std::string& path) noexcept {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  return fd.valid() && TryLockWholeFile(fd.get(), LockMode::kExclusive);
}

UniqueFd CreateUniqueFile(const std::string& path, std::string& name) {
  std::vector<char> pattern(path.begin(), path.end());
  const std::string ending = ".part-XXXXXX";
  pattern.insert(pattern.end(), ending.begin(), ending.end());
  pattern.push_back('\0');
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd.valid()) ThrowFileError("Cannot create file", path, errno);
  ::fchmod(fd.get(), 0644);  // mkstemp makes 0600; the page's web server must read it
  name.assign(pattern.data());
  return fd;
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

}  // namespace sorrel
