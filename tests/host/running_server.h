// RunningServer: an InvokeServer of the test's process, bound to a free port of 127.0.0.1 and
// running on a thread of its own until Stop (or the destructor), which waits for Run to
// return. One test thread.
#pragma once

#include <future>
#include <memory>
#include <ostream>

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

}  // namespace sorrel::testing
