// GetComServerFile: the file of the module that implements a ProgID.
//
// Asks the Env, which answers from the object registry (tests set their own answer). Never
// fails: a ProgID that is not registered gives "". Thread-safe as the Env is.
#pragma once

#include <string>

namespace sorrel {

class Env;

std::string GetComServerFile(Env& env, const std::string& progid);

}  // namespace sorrel
