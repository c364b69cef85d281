/*
 * Tracks registered interrupters in a map keyed by ticket, and one thread of its own (Run)
 * interrupts each one whose deadline has passed. Watch and Withdraw change the map under mutex_.
 * Run works out the earliest remaining deadline again on every wake-up. WatchedRequest ties one
 * registration to a scope: the constructor registers and the destructor withdraws.
 */
#include "host/deadline_watch.h"

#include <algorithm>
#include <vector>

namespace sorrel::host {

// thread_ is declared last, so Run starts only after the mutex, the map and the flags are
// constructed.
DeadlineWatch::DeadlineWatch() : thread_([this] { Run(); }) {}

DeadlineWatch::~DeadlineWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Run sees stopping_ at the top of its loop and returns, so the join cannot hang on a sleeping
  // thread.
  thread_.join();
}

int DeadlineWatch::Watch(Clock::time_point deadline, std::shared_ptr<db::Interrupter> interrupter) {
  std::lock_guard lock(mutex_);
  entries_.emplace(next_ticket_, Entry{deadline, std::move(interrupter)});
  // The thread is woken only when this deadline comes before the one it already sleeps towards.
  if (deadline < waking_at_) changed_.notify_all();
  return next_ticket_++;
}

void DeadlineWatch::Withdraw(int ticket) {
  std::lock_guard lock(mutex_);
  entries_.erase(ticket);
}

void DeadlineWatch::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    std::vector<std::shared_ptr<db::Interrupter>> due;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.deadline <= now) {
        // Due interrupters are collected first and interrupted after unlocking, so Interrupt never
        // runs under mutex_. The loop then scans again, since time has passed meanwhile.
        due.push_back(std::move(it->second.interrupter));
        it = entries_.erase(it);
      } else {
        next = std::min(next, it->second.deadline);
        ++it;
      }
    }
    if (!due.empty()) {
      lock.unlock();
      for (const auto& interrupter : due) interrupter->Interrupt();
      lock.lock();
      continue;
    }
    waking_at_ = next;
    if (next == Clock::time_point::max()) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, next);
    }
  }
}

// Members are initialised in declaration order: interrupter_ exists before scope_ installs it and
// before the watch gets a share of it.
WatchedRequest::WatchedRequest(DeadlineWatch& watch, std::chrono::milliseconds limit)
    : watch_(watch),
      interrupter_(std::make_shared<db::Interrupter>()),
      scope_(interrupter_),
      ticket_(watch.Watch(DeadlineWatch::Clock::now() + limit, interrupter_)) {}

// Withdrawing a ticket that has already fired erases nothing.
WatchedRequest::~WatchedRequest() { watch_.Withdraw(ticket_); }

}  // namespace sorrel::host
