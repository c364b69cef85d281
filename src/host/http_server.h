// HttpServer: HTTP/1.1 over TCP for `serve`, on Boost.Beast and Asio.
//
// One thread carries every connection (Asio's event loop); a connection that waits costs a
// socket and a few kilobytes, no thread. A request whose head and body have arrived runs
// its handler on a pool of worker threads (as many as cores by default); its answer goes
// back through the event loop. Requests of one connection, pipelined or not, are answered
// one after another in the order they came.
//
// What a client may not do, and what it meets then:
//  - take longer than header_timeout for a request's head (from its first byte; a new
//    connection's first byte too), or body_timeout for its body: the connection is closed
//    without an answer, and reported as 408;
//  - stay idle between requests longer than idle_timeout: the connection is closed;
//  - open more than max_connections in all, or max_connections_per_client from one
//    address: the new connection gets 503 and is closed;
//  - send a head larger than header_limit (431), a body larger than body_limit, chunked or
//    not (413), or ambiguous framing: Content-Length with Transfer-Encoding, more than one
//    Content-Length, a Transfer-Encoding other than "chunked" (400). Each of these answers
//    closes the connection, so no byte of a refused body is read as a request.
//  - read the answer slower than one chunk per send_timeout: the connection is closed.
// Every such refusal is reported to `refused` (for the access log), from the event loop.
// An answer to HEAD goes without its body, whatever the handler put in it.
//
// Stop: stops accepting, closes every connection that waits or is still sending its
// request at once, lets the requests whose handlers run finish and answer (with
// "Connection: close"), and makes Run return when they have, or after stop_wait at the
// latest. Bind, Run and Stop may be called from different threads; the handler from many
// threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "host/http_exchange.h"

namespace sorrel::host {

struct HttpLimits {
  std::chrono::milliseconds header_timeout{10'000};
  std::chrono::milliseconds body_timeout{30'000};
  std::chrono::milliseconds idle_timeout{5'000};
  std::chrono::milliseconds send_timeout{30'000};
  std::chrono::milliseconds stop_wait{30'000};
  size_t max_connections = 1000;
  size_t max_connections_per_client = 64;  // 0: no limit per address
  size_t header_limit = 16 * 1024;
  size_t body_limit = 1 << 20;
  unsigned workers = 0;  // 0: one per core
};

class HttpServer {
 public:
  // Runs on a worker thread; an exception that escapes it is answered with 500.
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // A request (as far as it was read) that the layer refused itself, its status and why.
  using RefusalReport = std::function<void(const HttpRequest&, int status, const std::string& why)>;

  HttpServer(const HttpLimits& limits, Handler handler, RefusalReport refused);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; returns the port (port 0: a free one). Throws std::runtime_error.
  int Bind(const std::string& host, int port);
  // Serves until Stop. Returns false when Stop's wait ran out with handlers still running
  // (the caller should then end the process rather than wait for them).
  bool Run();
  void Stop();

 private:
  class Impl;
  std::shared_ptr<Impl> impl_;
};

// The body of the answers the layer makes itself and of the handler's "HTTP status" answers.
std::string HttpErrorBody(const std::string& description);

}  // namespace sorrel::host
