// WriterGate: the writes of this process to one database file, one at a time.
//
// SQLite lets one connection write at a time; another that tries meets a busy lock, sleeps
// and tries again (busy_wait). Between the threads of one process, a server's requests, that
// polling costs more than the writes themselves: a writer sleeps on while the lock is long
// free, and every try is a trip through the scheduler. So the writes of this process queue
// here first and are handed the turn directly; SQLite's busy wait still serves between
// processes.
//
// A turn is recursive: a thread that writes through a second connection inside its own write
// transaction passes the gate and meets SQLite's busy lock, as it would without the gate. A
// wait here is bounded by the busy wait's own time, and ends early when the thread's
// interrupter is interrupted; then the writer goes on to SQLite, which decides as before.
// So the gate orders writes and never refuses one. Thread-safe.
#pragma once

#include <mutex>
#include <string>

namespace sorrel::db {

class WriterGate {
 public:
  // The gate of `file` (as given to open it: two spellings of one file get two gates, and
  // their writers meet in SQLite's busy wait). Gates live as long as the process.
  static WriterGate& For(const std::string& file);

  // Holds the turn of a gate, or nothing (default-constructed).
  class Turn {
   public:
    Turn() = default;
    explicit Turn(WriterGate& gate);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    WriterGate* gate_ = nullptr;  // null: no turn held
  };

 private:
  WriterGate() = default;

  std::recursive_timed_mutex mutex_;
};

}  // namespace sorrel::db
