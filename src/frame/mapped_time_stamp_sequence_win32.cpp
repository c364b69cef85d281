#include <windows.h>

#include "frame/time_stamp_sequence.h"

namespace sorrel {
namespace {

// Security attributes with a NULL DACL: processes of every user share the sequence, as they
// share the POSIX file that is readable and writable for everyone.
struct OpenToEveryone {
  SECURITY_DESCRIPTOR descriptor{};
  SECURITY_ATTRIBUTES attributes{};
  OpenToEveryone() {
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = &descriptor;
    attributes.bInheritHandle = FALSE;
  }
};

// Holds the named mutex while in scope. A mutex left by a process that ended while holding it
// (WAIT_ABANDONED) is ours now; the stamp it guards is one aligned 8-byte word, never torn.
class NamedMutexLock {
 public:
  explicit NamedMutexLock(HANDLE mutex) : mutex_(mutex) {
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    locked_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~NamedMutexLock() {
    if (locked_) ReleaseMutex(mutex_);
  }
  NamedMutexLock(const NamedMutexLock&) = delete;
  NamedMutexLock& operator=(const NamedMutexLock&) = delete;
  bool locked() const { return locked_; }

 private:
  HANDLE mutex_;
  bool locked_ = false;
};

}  // namespace

MappedTimeStampSequence::MappedTimeStampSequence(std::wstring name) : name_(std::move(name)) {}

MappedTimeStampSequence::~MappedTimeStampSequence() {
  if (last_ != nullptr) UnmapViewOfFile(last_);
  if (mapping_ != nullptr) CloseHandle(mapping_);
  if (lock_ != nullptr) CloseHandle(lock_);
}

bool MappedTimeStampSequence::Open() {
  if (last_ != nullptr) return true;
  OpenToEveryone everyone;
  // Creating in "Global\" needs a privilege that services have and plain users lack; opening
  // one that a service made does not.
  for (const wchar_t* scope : {L"Global\\", L"Local\\"}) {
    const std::wstring base = scope + name_;
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &everyone.attributes,
                                        PAGE_READWRITE, 0, sizeof(int64_t), base.c_str());
    if (mapping == nullptr) continue;
    HANDLE lock = CreateMutexW(&everyone.attributes, FALSE, (base + L".lock").c_str());
    void* view = lock != nullptr ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(int64_t))
                                 : nullptr;
    if (view == nullptr) {
      if (lock != nullptr) CloseHandle(lock);
      CloseHandle(mapping);
      continue;
    }
    mapping_ = mapping;
    lock_ = lock;
    last_ = static_cast<int64_t*>(view);
    return true;
  }
  return false;
}

std::optional<int64_t> MappedTimeStampSequence::ClaimUnderLock(int64_t clock_ms) {
  NamedMutexLock lock(static_cast<HANDLE>(lock_));
  if (!lock.locked()) return std::nullopt;
  // A new mapping is zero-filled: nothing issued yet. Real stamps are far above 0.
  const int64_t stored = *last_;
  const int64_t next = NextTimeStamp(stored > 0 ? std::optional<int64_t>(stored) : std::nullopt, clock_ms);
  *last_ = next;
  return next;
}

int64_t MappedTimeStampSequence::Claim(int64_t clock_ms) {
  std::lock_guard lock(mutex_);
  const std::optional<int64_t> stamp = Open() ? ClaimUnderLock(clock_ms) : std::nullopt;
  // As FileTimeStampSequence: through the process sequence, under the same mutex.
  return fallback_.Claim(stamp ? *stamp : clock_ms);
}

}  // namespace sorrel
