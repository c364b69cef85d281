// StatementInterrupt: lets one thread stop the database statements that another thread runs.
//
// Whoever bounds a piece of work in time (the host's per-request time limit) makes an
// Interrupter, installs it with an InterruptScope on the thread that does the work, and calls
// Interrupt() from any thread when the time is up. A backend that opens a connection on that
// thread enrols a stop function (SQLite: sqlite3_interrupt on its handle) and leaves before
// it closes; Interrupt() calls the enrolled functions, so the running statement ends with an
// error, and from then on every statement of that backend fails at once (CheckNotInterrupted).
// The business code never sees any of this: it meets an ordinary DatabaseError.
//
// All members of Interrupter are thread-safe; a scope belongs to the thread that made it.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace sorrel::db {

class Interrupter {
 public:
  using StopFunction = std::function<void()>;

  // Stops the running statements of every enrolled connection, now and from now on.
  void Interrupt();
  bool Interrupted() const { return interrupted_.load(); }

  // Returns a ticket for Leave. The stop function runs on the interrupting thread, under
  // this interrupter's lock: it must not call back into it.
  int Enrol(StopFunction stop);
  // After Leave returns, the stop function is never called again.
  void Leave(int ticket);

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> interrupted_{false};
  std::map<int, StopFunction> enrolled_;
  int next_ticket_ = 0;
};

// The interrupter installed on the calling thread, or nullptr.
std::shared_ptr<Interrupter> CurrentInterrupter();

// Throws DatabaseError("... interrupted ...") when the interrupter has been interrupted.
// A null interrupter never is.
void CheckNotInterrupted(const Interrupter* interrupter);

// Installs an interrupter on the calling thread for the scope's life; scopes nest.
class InterruptScope {
 public:
  explicit InterruptScope(std::shared_ptr<Interrupter> interrupter);
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  std::shared_ptr<Interrupter> previous_;
};

}  // namespace sorrel::db
