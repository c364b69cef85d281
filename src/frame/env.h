// Env: what the platform gives the objects, behind one small seam.
//
// Business code never reads the wall clock, sleeps, or asks where the host program or the
// log folder is: it asks its Env. Env::Default() is the real one (env_posix.cpp, and
// env_win32.cpp on Windows); tests use
// a fake with a settable clock. An Env is shared by every object of the process, so the
// real one is thread-safe; a fake is used by one test thread.
#pragma once

#include <cstdint>
#include <string>

namespace sorrel {

// A local date and time to the millisecond, as the host's clock gives it.
struct LocalDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;

  friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // The local date and time now.
  virtual LocalDateTime Now() = 0;

  // Pauses the calling thread for the given number of milliseconds.
  virtual void SleepMs(int milliseconds) = 0;

  // Folder of the host program's executable (on Windows: of the DLL that holds the objects),
  // with a trailing path delimiter. "debug.id" lives here.
  virtual std::string HostFolder() = 0;

  // Folder of the debug logs, with a trailing path delimiter ("c:\\bin\\" on Windows).
  // Never created: logging is on only while it exists.
  virtual std::string LogFolder() = 0;

  // The millisecond stamp of a new time-stamp identifier (milliseconds since 1970-01-01
  // 00:00 of the local clock): clock_ms when that is above every stamp issued before, else
  // the millisecond after the last one. This default issues per process; the real Env per
  // machine, so that objects in different processes never get the same identifier.
  virtual int64_t ClaimTimeStampMs(int64_t clock_ms);

  // File of the module that implements the given ProgID (compared without regard to case),
  // or "" when the ProgID is not registered.
  virtual std::string ServerFileOf(const std::string& progid) = 0;

  // The real environment of this process.
  static Env& Default();
};

// The log folder of the real environment: "/var/log/sorrel/" on Linux, "c:\\bin\\" on
// Windows, until the host sets another (once, before objects are created). Thread-safe.
std::string DefaultLogFolder();
void SetDefaultLogFolder(std::string folder);

// The file that holds the machine's last time-stamp identifier for the real Env.
inline constexpr const char* kMachineTimeStampFile = "/dev/shm/sorrel-timestamp-ids";
// On Windows: the name of the shared memory that holds it.
inline constexpr const wchar_t* kMachineTimeStampName = L"sorrel-timestamp-ids";

}  // namespace sorrel
