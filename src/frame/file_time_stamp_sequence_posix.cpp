#include "frame/time_stamp_sequence.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrel {
namespace {

constexpr mode_t kEveryone = 0666;

// Releases the lock of fd when it goes out of scope.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd), locked_(flock(fd, LOCK_EX) == 0) {}
  ~FileLock() {
    if (locked_) flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_;
};

}  // namespace

FileTimeStampSequence::FileTimeStampSequence(std::string path) : path_(std::move(path)) {}

FileTimeStampSequence::~FileTimeStampSequence() {
  if (fd_ >= 0) close(fd_);
}

int FileTimeStampSequence::File() {
  const long pid = static_cast<long>(getpid());
  if (fd_ >= 0 && owner_pid_ == pid) return fd_;
  if (fd_ >= 0) close(fd_);
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kEveryone);
  owner_pid_ = pid;
  if (fd_ >= 0) {
    struct stat info {};
    // The umask must not keep other users out; a file of another owner keeps its mode.
    if (fstat(fd_, &info) == 0 && info.st_uid == geteuid()) fchmod(fd_, kEveryone);
  }
  return fd_;
}

std::optional<int64_t> FileTimeStampSequence::ClaimUnderLock(int fd, int64_t clock_ms) {
  FileLock lock(fd);
  if (!lock.locked()) return std::nullopt;
  int64_t stored = 0;
  std::optional<int64_t> last;
  // A new (empty) file, or one cut short, has issued nothing yet.
  if (pread(fd, &stored, sizeof stored, 0) == static_cast<ssize_t>(sizeof stored)) last = stored;
  const int64_t next = NextTimeStamp(last, clock_ms);
  if (pwrite(fd, &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next)) return std::nullopt;
  return next;
}

int64_t FileTimeStampSequence::Claim(int64_t clock_ms) {
  std::lock_guard lock(mutex_);  // the file lock is per open file, not per thread
  const int fd = File();
  const std::optional<int64_t> stamp = fd >= 0 ? ClaimUnderLock(fd, clock_ms) : std::nullopt;
  // Passing the machine's stamp through the process sequence keeps this process's stamps
  // increasing also when the file fails between two claims. Under the same mutex: a thread
  // passing an older stamp after a newer one would be moved onto another process's stamp.
  return fallback_.Claim(stamp ? *stamp : clock_ms);
}

}  // namespace sorrel
