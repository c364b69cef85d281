#include "frame/env.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <unistd.h>

#include "frame/object_registry.h"
#include "frame/time_stamp_sequence.h"

namespace sorrel {
namespace {

std::string ReadHostFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "./";
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.find_last_of('/') + 1);
}

class PosixEnv final : public Env {
 public:
  LocalDateTime Now() override {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec, static_cast<int>(ms)};
  }

  void SleepMs(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  // Read once: every object asks for it, and the kernel composes the link's text anew each
  // time it is read (several microseconds, as much as a small request's own statements).
  std::string HostFolder() override {
    static const std::string folder = ReadHostFolder();
    return folder;
  }

  std::string LogFolder() override { return DefaultLogFolder(); }

  std::string ServerFileOf(const std::string& progid) override {
    return ObjectRegistry::Instance().ServerFileOf(progid);
  }

  int64_t ClaimTimeStampMs(int64_t clock_ms) override { return ids_.Claim(clock_ms); }

 private:
  FileTimeStampSequence ids_{kMachineTimeStampFile};
};

}  // namespace

Env& Env::Default() {
  static PosixEnv env;
  return env;
}

}  // namespace sorrel
