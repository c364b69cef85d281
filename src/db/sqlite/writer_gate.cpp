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
  std::unique_ptr<WriterGate>& gate = gates[file];
  if (!gate) gate.reset(new WriterGate());
  return *gate;
}

WriterGate::Turn::Turn(WriterGate& gate) {
  if (gate.mutex_.try_lock_for(std::chrono::microseconds(kBusyTimeoutUs))) gate_ = &gate;
}

WriterGate::Turn::~Turn() {
  if (gate_ != nullptr) gate_->mutex_.unlock();
}

}  // namespace sorrel::db
