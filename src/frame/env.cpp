#include "frame/env.h"

#include "frame/time_stamp_sequence.h"

namespace sorrel {

int64_t Env::ClaimTimeStampMs(int64_t clock_ms) {
  static ProcessTimeStampSequence ids;
  return ids.Claim(clock_ms);
}

}  // namespace sorrel
