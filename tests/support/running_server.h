// RunningServer: a `serve` of the test's own process, run on a thread of its own until Stop
// (or the end of its scope). Header-only: only the host's tests link the server.
#pragma once

#include <future>
#include <memory>
#include <ostream>

#include "frame/env.h"
#include "host/invoke_server.h"

namespace sorrel::testing {

class RunningServer {
 public:
  ~RunningServer() { Stop(); }

  // Binds as `options` say (port 0: a free one) and serves. Throws what InvokeServer throws.
  void Start(const host::ServeOptions& options, std::ostream& access_log) {
    server_ = std::make_unique<host::InvokeServer>(options, Env::Default(), access_log);
    port_ = server_->Bind();
    running_ = std::async(std::launch::async, [this] { server_->Run(); });
  }

  // Takes no new requests; those in flight go on. Returns at once.
  void RequestStop() {
    if (server_ && !stopping_) server_->Stop();
    stopping_ = true;
  }

  // RequestStop, then waits for the requests in flight; the access log is whole after it.
  void Stop() {
    if (!server_) return;
    RequestStop();
    running_.wait();
    server_.reset();
    stopping_ = false;
  }

  int port() const { return port_; }

 private:
  std::unique_ptr<host::InvokeServer> server_;
  std::future<void> running_;
  int port_ = 0;
  bool stopping_ = false;
};

}  // namespace sorrel::testing
