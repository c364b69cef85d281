/*
 * Guards the queue with one mutex; each change notifies all waiters on the one condition variable,
 * which Push (waiting for room) and Pop (waiting for a piece, a close or an abort) share.
 */
#include "codecs/piece_queue.h"

namespace sorrel {

bool PieceQueue::Push(std::string piece) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return aborted_ || pieces_.size() < capacity_; });
  if (aborted_) return false;
  pieces_.push_back(std::move(piece));
  changed_.notify_all();
  return true;
}

std::optional<std::string> PieceQueue::Pop() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return aborted_ || closed_ || !pieces_.empty(); });
  // A closed queue still hands out what it holds; an abort ends Pop at once, even with pieces
  // queued.
  if (aborted_ || pieces_.empty()) return std::nullopt;
  std::string piece = std::move(pieces_.front());
  pieces_.pop_front();
  changed_.notify_all();
  return piece;
}

void PieceQueue::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void PieceQueue::Abort() {
  const std::lock_guard lock(mutex_);
  aborted_ = true;
  pieces_.clear();
  changed_.notify_all();
}

}  // namespace sorrel
