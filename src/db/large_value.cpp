/*
 * Holds the two sizes as process-wide relaxed atomics. Reads never race, but the two stores are
 * separate, so a reader can see a new threshold with an old piece size.
 */
#include "db/large_value.h"

#include <algorithm>
#include <atomic>

namespace sorrel::db {
namespace {

constexpr size_t kMinPieceSize = size_t{64} << 10;

std::atomic<size_t> threshold{kDefaultLargeValueThreshold};
std::atomic<size_t> piece_size{kDefaultLargeValuePieceSize};

}  // namespace

size_t LargeValueThreshold() { return threshold.load(std::memory_order_relaxed); }

size_t LargeValuePieceSize() { return piece_size.load(std::memory_order_relaxed); }

void SetLargeValueSizes(size_t new_threshold, size_t new_piece_size) {
  threshold.store(new_threshold, std::memory_order_relaxed);
  // A piece size of 4096 becomes 65536. The threshold is stored as given.
  piece_size.store(std::max(new_piece_size, kMinPieceSize), std::memory_order_relaxed);
}

}  // namespace sorrel::db
