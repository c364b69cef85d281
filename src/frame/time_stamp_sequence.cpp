/*
 * Claims under the mutex, so concurrent threads never receive the same stamp.
 */
#include "frame/time_stamp_sequence.h"

namespace sorrel {

int64_t ProcessTimeStampSequence::Claim(int64_t clock_ms) {
  std::lock_guard lock(mutex_);
  last_ = NextTimeStamp(last_, clock_ms);
  return *last_;
}

}  // namespace sorrel
