// FakeEnv: an Env for tests. The clock is set by the test and moves only when told (or by
// SleepMs, which advances it instead of sleeping); folders point into a temporary folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frame/env.h"
#include "frame/time_stamp_sequence.h"

namespace sorrel::testing {

class FakeEnv : public Env {
 public:
  // host_folder and log_folder are used as given (a trailing "/" is added when missing).
  FakeEnv(std::string host_folder, std::string log_folder);

  LocalDateTime Now() override { return now_; }
  void SleepMs(int milliseconds) override;
  std::string HostFolder() override { return host_folder_; }
  std::string LogFolder() override { return log_folder_; }
  std::string ServerFileOf(const std::string& progid) override;

  void SetNow(const LocalDateTime& now) { now_ = now; }
  void AdvanceMs(int64_t milliseconds);
  // Registers a server file for a ProgID (compared without regard to case).
  void SetServerFile(const std::string& progid, std::string file);

  // Every pause asked for, in order.
  const std::vector<int>& sleeps() const { return sleeps_; }

 private:
  LocalDateTime now_{2015, 2, 4, 9, 5, 3, 7};
  std::string host_folder_;
  std::string log_folder_;
  std::map<std::string, std::string> server_files_;
  std::vector<int> sleeps_;
};

// A FakeEnv standing for a machine of its own: its identifiers come from its own sequence,
// so two of them on the same clock issue the same ids, as two machines sharing one database
// can.
class OtherMachineEnv : public FakeEnv {
 public:
  using FakeEnv::FakeEnv;
  int64_t ClaimTimeStampMs(int64_t clock_ms) override { return ids_.Claim(clock_ms); }

 private:
  ProcessTimeStampSequence ids_;
};

}  // namespace sorrel::testing
