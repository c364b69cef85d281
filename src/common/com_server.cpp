/*
 * Asks the Env for a ProgID's server file and turns any exception into "".
 */
#include "common/com_server.h"

#include "frame/env.h"

namespace sorrel {

std::string GetComServerFile(Env& env, const std::string& progid) {
  try {
    return env.ServerFileOf(progid);
  } catch (...) {
    return "";
  }
}

}  // namespace sorrel
