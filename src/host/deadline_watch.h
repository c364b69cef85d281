// DeadlineWatch: interrupts the database work of requests that run past their time limit.
//
// Each request registers its Interrupter with a deadline and withdraws it when it ends; one
// thread of its own sleeps until the earliest deadline and interrupts what is still there.
// The destructor stops that thread. All members are thread-safe.
//
// Registering wakes the thread only when the new deadline comes before the one it sleeps
// towards; withdrawing never does (it wakes at an old deadline, finds nothing due, and sleeps
// on). With equal time limits every new deadline lies after the pending ones, so a busy
// server does not pay a thread switch per request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "db/statement_interrupt.h"

namespace sorrel::host {

class DeadlineWatch {
 public:
  using Clock = std::chrono::steady_clock;

  DeadlineWatch();
  ~DeadlineWatch();
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  // Returns a ticket for Withdraw.
  int Watch(Clock::time_point deadline, std::shared_ptr<db::Interrupter> interrupter);
  void Withdraw(int ticket);

 private:
  struct Entry {
    Clock::time_point deadline;
    std::shared_ptr<db::Interrupter> interrupter;
  };

  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, Entry> entries_;
  int next_ticket_ = 0;
  Clock::time_point waking_at_ = Clock::time_point::max();  // when the thread wakes next
  bool stopping_ = false;
  std::thread thread_;
};

// Watches one request for its life: installs a fresh Interrupter on the calling thread and
// registers it with the watch.
class WatchedRequest {
 public:
  WatchedRequest(DeadlineWatch& watch, std::chrono::milliseconds limit);
  ~WatchedRequest();
  WatchedRequest(const WatchedRequest&) = delete;
  WatchedRequest& operator=(const WatchedRequest&) = delete;

  bool TimedOut() const { return interrupter_->Interrupted(); }

 private:
  DeadlineWatch& watch_;
  std::shared_ptr<db::Interrupter> interrupter_;
  db::InterruptScope scope_;
  int ticket_;
};

}  // namespace sorrel::host
