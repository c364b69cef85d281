// FuzzCheck: the property checks of the fuzz targets. A broken property aborts with the
// text, which libFuzzer (or the corpus replay) reports as a crash with the input saved.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace sorrel::fuzz {

inline void FuzzCheck(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

}  // namespace sorrel::fuzz
