#include "db/sqlite/busy_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "db/statement_interrupt.h"

namespace sorrel::db {
namespace {

constexpr long kFirstSleepUs = 20;
constexpr long kLongestSleepUs = 2000;
constexpr int kDoublings = 7;  // 20 << 7 is past the cap

// SQLite calls this with the number of tries so far for one lock; 0 makes it give up.
// sqlite3_interrupt does not end this wait, so the thread's interrupter is asked here.
int OnBusy(void*, int tries) {
  if (BusyWaitTotalMicroseconds(tries) >= kBusyTimeoutUs) return 0;
  if (WaitInterrupted()) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(BusyWaitMicroseconds(tries)));
  return 1;
}

}  // namespace

bool WaitInterrupted() {
  const std::shared_ptr<Interrupter> interrupter = CurrentInterrupter();
  return interrupter != nullptr && interrupter->Interrupted();
}

long BusyWaitMicroseconds(int tries) {
  return std::min(kLongestSleepUs, kFirstSleepUs << std::clamp(tries, 0, kDoublings));
}

long BusyWaitTotalMicroseconds(int tries) {
  const int doubling = std::clamp(tries, 0, kDoublings);
  // 20 + 40 + ... for the doubling tries, then the cap for each try after them.
  return kFirstSleepUs * ((1L << doubling) - 1) + long(tries - doubling) * kLongestSleepUs;
}

void InstallBusyWait(sqlite3* db) { sqlite3_busy_handler(db, OnBusy, nullptr); }

}  // namespace sorrel::db
