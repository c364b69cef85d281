// PieceQueue: a bounded queue of byte pieces between one producing and one consuming thread
// of a single call (expanding on one core, hashing and writing on the other).
//
// At most `capacity` pieces wait at once, so memory stays capacity times the piece size
// whatever the length of the whole. Either side can stop both: the producer closes the queue
// when it is done or has failed; the consumer aborts it when it has failed, and the producer's
// next Push answers false. Thread-safe for one producer and one consumer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace sorrel {

class PieceQueue {
 public:
  explicit PieceQueue(size_t capacity) : capacity_(capacity) {}

  // Waits for room and queues piece. False (piece dropped) once the consumer has aborted.
  bool Push(std::string piece);
  // Waits for the next piece; nothing once the queue is closed and empty, or aborted.
  std::optional<std::string> Pop();
  // The producer is done (or failed): the consumer takes what is queued, then ends.
  void Close();
  // The consumer failed: the producer stops at its next Push, queued pieces are dropped.
  void Abort();

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  bool closed_ = false;
  bool aborted_ = false;
};

}  // namespace sorrel
