// Time-stamp sequences: the millisecond stamps behind the 17-digit identifiers the system
// gives its own rows (milliseconds since 1970-01-01 00:00 of the local clock).
//
// A sequence issues strictly increasing stamps: the clock's value when it is above the last
// one issued, else the millisecond after the last one (two calls in one millisecond, or a
// clock that went back). Its scope decides who can never get the same stamp:
// - ProcessTimeStampSequence: every thread of one process.
// - FileTimeStampSequence (POSIX): every process of the machine that names the same file. The
//   last stamp lives in the file, read and written under an exclusive lock, so a claim costs
//   one lock and two small reads and writes of a file that stays open.
// - MappedTimeStampSequence (Windows): every process of the machine that names the same
//   shared memory; the last stamp lives in a named file mapping, guarded by a named mutex.
// All are thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace sorrel {

// The stamp that follows `last` for a clock reading of clock_ms.
inline int64_t NextTimeStamp(std::optional<int64_t> last, int64_t clock_ms) {
  return last && clock_ms <= *last ? *last + 1 : clock_ms;
}

class ProcessTimeStampSequence {
 public:
  int64_t Claim(int64_t clock_ms);

 private:
  std::mutex mutex_;
  std::optional<int64_t> last_;
};

class FileTimeStampSequence {
 public:
  // The file is made when missing, readable and writable for every user (processes of
  // different users share it), and never followed through a symbolic link.
  explicit FileTimeStampSequence(std::string path);
  ~FileTimeStampSequence();
  FileTimeStampSequence(const FileTimeStampSequence&) = delete;
  FileTimeStampSequence& operator=(const FileTimeStampSequence&) = delete;

  // The next stamp of the machine. When the file cannot be opened or locked, the next
  // stamp of this process instead: unique within the process only (the inserts that use
  // it retry on a duplicate key).
  int64_t Claim(int64_t clock_ms);

 private:
  // The open file of this process, or -1. Reopened after a fork: a lock on a descriptor
  // shared with the parent would not keep the two apart.
  int File();
  std::optional<int64_t> ClaimUnderLock(int fd, int64_t clock_ms);

  std::string path_;
  std::mutex mutex_;
  int fd_ = -1;
  long owner_pid_ = 0;
  ProcessTimeStampSequence fallback_;
};

#ifdef _WIN32
class MappedTimeStampSequence {
 public:
  // name: the name of the shared memory, without namespace. The sequence is in the "Global\"
  // namespace (every session of the machine: services and web servers beside interactive
  // users) when the process may create or open it there, else in "Local\" (this session).
  // Its objects are open to every user, as the POSIX file is.
  explicit MappedTimeStampSequence(std::wstring name);
  ~MappedTimeStampSequence();
  MappedTimeStampSequence(const MappedTimeStampSequence&) = delete;
  MappedTimeStampSequence& operator=(const MappedTimeStampSequence&) = delete;

  // The next stamp of the machine; when the shared memory cannot be had, the next stamp of
  // this process instead (as FileTimeStampSequence).
  int64_t Claim(int64_t clock_ms);

 private:
  bool Open();
  std::optional<int64_t> ClaimUnderLock(int64_t clock_ms);

  std::wstring name_;
  std::mutex mutex_;
  void* mapping_ = nullptr;  // HANDLE
  void* lock_ = nullptr;     // HANDLE of the named mutex
  int64_t* last_ = nullptr;  // the shared stamp; 0 until one is issued
  ProcessTimeStampSequence fallback_;
};
#endif

}  // namespace sorrel
