/*
 * Serializes the writes of this process to one database file through a recursive timed mutex per
 * file name. Each Turn tries to hold that mutex for at most the busy timeout and may end up
 * holding nothing.
 */
#include "db/sqlite/writer_gate.h"

#include <chrono>
#include <memory>
#include <unordered_map>

#include "db/sqlite/busy_wait.h"

namespace sorrel::db {

WriterGate& WriterGate::For(const std::string& file) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::unique_ptr<WriterGate>> gates;
  std::lock_guard lock(mutex);
  // The map holds unique_ptrs so the returned reference stays valid when the map grows; the static
  // mutex guards the map itself.
  std::unique_ptr<WriterGate>& gate = gates[file];
  if (!gate) gate.reset(new WriterGate());
  return *gate;
}

WriterGate::Turn::Turn(WriterGate& gate) {
  // In slices, so that an interrupted request stops waiting within one of them.
  constexpr auto kSlice = std::chrono::milliseconds(5);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::microseconds(kBusyTimeoutUs);
  // Waiting stops when the thread's interrupter fires or when the busy timeout passes; either way
  // gate_ stays null and the writer proceeds without a turn.
  while (!WaitInterrupted()) {
    if (gate.mutex_.try_lock_for(kSlice)) {
      gate_ = &gate;
      return;
    }
    if (std::chrono::steady_clock::now() >= give_up) return;
  }
}

WriterGate::Turn::~Turn() {
  if (gate_ != nullptr) gate_->mutex_.unlock();
}

}  // namespace sorrel::db
