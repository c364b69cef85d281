// The fixture of the end-to-end tests: runs the built sorrel-host (SORREL_HOST) with a request
// on stdin and its log folder in the test's temporary folder, and parses its answer.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/temp_dir.h"

namespace sorrel {

using nlohmann::json;

struct HostRun {
  int exit_code = -1;
  json response;
};

class InvokeTest : public ::testing::Test {
 protected:
  static std::string HostPath() {
    const char* host = std::getenv("SORREL_HOST");
    return host ? host : "";
  }

  void SetUp() override {
    if (HostPath().empty()) GTEST_SKIP() << "SORREL_HOST is not set";
  }

  HostRun Invoke(const std::string& request) {
    const std::string in = dir_.File("request.json");
    const std::string out = dir_.File("response.json");
    testing::WriteFileBytes(in, request);
    const std::string command = "'" + HostPath() + "' --log-dir '" + dir_.path() + "' invoke < '" +
                                in + "' > '" + out + "'";
    const int status = std::system(command.c_str());
    HostRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.response = json::parse(testing::ReadFileBytes(out), nullptr, false);
    return run;
  }

  testing::TempDir dir_;
};

}  // namespace sorrel
