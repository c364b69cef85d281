// The turn to write among the threads of one process.
#include "db/sqlite/writer_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace sorrel::db {
namespace {

TEST(WriterGateTest, AnotherThreadWaitsForTheTurnWhileItsHolderMayTakeItAgain) {
  WriterGate& gate = WriterGate::For("/writer-gate-test/a.db");
  EXPECT_EQ(&gate, &WriterGate::For("/writer-gate-test/a.db"));
  EXPECT_NE(&gate, &WriterGate::For("/writer-gate-test/b.db"));

  std::atomic<bool> other_has_turn{false};
  std::thread other;
  {
    const WriterGate::Turn turn(gate);
    other = std::thread([&] {
      const WriterGate::Turn other_turn(gate);
      other_has_turn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(other_has_turn);
    const WriterGate::Turn again(gate);  // a write transaction writing once more: no deadlock
    EXPECT_FALSE(other_has_turn);
  }
  other.join();
  EXPECT_TRUE(other_has_turn);
}

}  // namespace
}  // namespace sorrel::db
