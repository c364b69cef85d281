/*
 * Finds the sorrel-host binary and runs it through the shell for end-to-end tests, passing the
 * request and capturing the response through files in a TempDir.
 */
#include "support/host_process.h"

#include <sys/wait.h>

#include <cstdlib>

namespace sorrel::testing {

std::string HostPath() {
  const char* host = std::getenv("SORREL_HOST");
  if (host != nullptr) return host;
  // Without SORREL_HOST, the compiled-in built host is used only when SORREL_TEST_POSTGRES is set;
  // otherwise the empty path tells callers to skip.
  return std::getenv("SORREL_TEST_POSTGRES") != nullptr ? SORREL_BUILT_HOST : "";
}

HostRun InvokeHost(const TempDir& dir, const std::string& request, const std::string& launcher) {
  const std::string in = dir.File("request.json");
  const std::string out = dir.File("response.json");
  WriteFileBytes(in, request);
  // Each path is put in single quotes, so paths with spaces reach the host whole.
  const std::string command =
      launcher + " '" + HostPath() + "' --log-dir '" + dir.path() + "' invoke < '" + in + "' > '" + out + "'";
  const int status = std::system(command.c_str());
  HostRun run;
  // A host ended by a signal gives exit code -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Parsing without exceptions gives a discarded value for empty or non-JSON output.
  run.response = nlohmann::json::parse(ReadFileBytes(out), nullptr, false);
  return run;
}

bool MakeDemoDatabase(const std::string& file) {
  const std::string command = "'" + HostPath() + "' demo-db '" + file + "' > /dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace sorrel::testing
