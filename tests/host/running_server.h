// RunningServer: an InvokeServer of the test's process, bound to a free port of 127.0.0.1 and
// running on a thread of its own until Stop (or the destructor), which waits for Run to
// return. One test thread.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <ostream>
#include <sstream>

#include "frame/env.h"
#include "host/invoke_server.h"

namespace sorrel::testing {

class RunningServer {
 public:
  RunningServer(host::ServeOptions options, std::ostream& access_log) {
    options.port = 0;
    server_ = std::make_unique<host::InvokeServer>(options, Env::Default(), access_log);
    port_ = server_->Bind();
    running_ = std::async(std::launch::async, [this] { server_->Run(); });
  }
  ~RunningServer() { Stop(); }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  int port() const { return port_; }
  // Asks the server to stop, without waiting.
  void BeginStop() { server_->Stop(); }
  // Run has returned by the time this returns.
  void Stop() {
    server_->Stop();
    running_.wait();
  }
  std::future<void>& running() { return running_; }

 private:
  std::unique_ptr<host::InvokeServer> server_;
  std::future<void> running_;
  int port_ = 0;
};

// A fixture for tests of a running server: its options (set them before StartServer), its
// access log, and the server, stopped in TearDown (before the fixture's folders go).
class ServerTest : public ::testing::Test {
 protected:
  void TearDown() override { StopServer(); }

  void StartServer() {
    server_ = std::make_unique<RunningServer>(options_, log_);
    port_ = server_->port();
  }
  void StopServer() { server_.reset(); }

  host::ServeOptions options_;
  std::ostringstream log_;
  std::unique_ptr<RunningServer> server_;
  int port_ = 0;
};

}  // namespace sorrel::testing
