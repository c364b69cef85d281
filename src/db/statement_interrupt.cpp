/*
 * Lets another thread stop a thread's database statements: the working thread installs an
 * Interrupter through scopes, connections enrol stop functions with it, and Interrupt runs each of
 * them.
 */
#include "db/statement_interrupt.h"

#include <utility>

#include "frame/error.h"

namespace sorrel::db {
namespace {

thread_local std::shared_ptr<Interrupter> current_interrupter;

}  // namespace

void Interrupter::Interrupt() {
  std::lock_guard lock(mutex_);
  // The flag is set before the stop functions run, so a statement started afterwards fails at
  // CheckNotInterrupted even if no connection is enrolled yet.
  interrupted_.store(true);
  for (auto& [ticket, stop] : enrolled_) stop();
}

int Interrupter::Enrol(StopFunction stop) {
  std::lock_guard lock(mutex_);
  enrolled_.emplace(next_ticket_, std::move(stop));
  // Tickets count up from zero and are never reused, so Leave removes only its own entry.
  return next_ticket_++;
}

void Interrupter::Leave(int ticket) {
  std::lock_guard lock(mutex_);
  enrolled_.erase(ticket);
}

std::shared_ptr<Interrupter> CurrentInterrupter() { return current_interrupter; }

void CheckNotInterrupted(const Interrupter* interrupter) {
  if (interrupter != nullptr && interrupter->Interrupted()) {
    throw DatabaseError("The statement was interrupted");
  }
}

InterruptScope::InterruptScope(std::shared_ptr<Interrupter> interrupter)
    : previous_(std::exchange(current_interrupter, std::move(interrupter))) {}

InterruptScope::~InterruptScope() { current_interrupter = std::move(previous_); }

}  // namespace sorrel::db
