/*
 * Retries an insert under fresh time-stamp identifiers after duplicate keys.
 */
#include "common/new_id_insert.h"

#include "common/div_utls.h"
#include "frame/error.h"

namespace sorrel {

void InsertWithNewId(Env& env, std::string& id,
                     const std::function<void(const std::string&)>& insert) {
  for (int attempt = 1;; ++attempt) {
    // The first attempt keeps an id the caller drew; each retry draws a new one.
    if (attempt > 1 || id.empty()) id = NewTimeStampID(env);
    try {
      insert(id);
      return;
    } catch (const DuplicateKeyError&) {
      if (attempt >= kNewIdAttempts) throw;
    }
  }
}

}  // namespace sorrel
