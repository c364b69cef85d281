// Runs the built sorrel-host for end-to-end tests. Its path comes from the environment
// variable SORREL_HOST (set by CTest); tests skip when it is missing. One test thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "support/temp_dir.h"

namespace sorrel::testing {

struct HostRun {
  int exit_code = -1;
  nlohmann::json response;  // discarded (is_discarded()) when the output is not JSON
};

// The path in SORREL_HOST, or "" when it is not set.
std::string HostPath();

// `sorrel-host --log-dir <dir> invoke` with the request on stdin; request and response go
// through files in dir. A launcher (e.g. "prlimit --fsize=N") is put before the host's path.
HostRun InvokeHost(const TempDir& dir, const std::string& request, const std::string& launcher = "");

// `sorrel-host demo-db <file>`; true on exit code 0.
bool MakeDemoDatabase(const std::string& file);

}  // namespace sorrel::testing
