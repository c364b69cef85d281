// BusyWait: how a connection waits for another connection's lock on the same file.
//
// SQLite's own busy timeout sleeps 1, 2, 5, 10 ... 100 ms between tries. A server's write
// transactions hold the lock for tens of microseconds, so a writer that meets one would sleep
// a thousand times longer than the lock is held, and many clients at once would spend most of
// their time asleep. This handler starts with short sleeps and doubles them up to a cap, and
// gives up after the same total time as before (the caller then sees "database is locked"),
// or as soon as the thread's Interrupter (statement_interrupt.h) has been interrupted: a
// request past its time limit stops waiting for another process's lock too.
#pragma once

struct sqlite3;

namespace sorrel::db {

// How long a writer waits in all before it gives up with "database is locked".
inline constexpr long kBusyTimeoutUs = 5'000'000;

// Microseconds slept after try number `tries` failed (tries counts from 0).
long BusyWaitMicroseconds(int tries);

// Microseconds slept in all before try number `tries`.
long BusyWaitTotalMicroseconds(int tries);

// True when the calling thread's interrupter has been interrupted: a wait for a lock ends.
bool WaitInterrupted();

// Installs the handler on the connection: it gives up once 5 s have been slept, or when
// WaitInterrupted.
void InstallBusyWait(sqlite3* db);

}  // namespace sorrel::db
