// HttpRequest / HttpResponse: the seam between the HTTP layer (HttpServer: connections,
// framing, limits, time-outs) and the request handling (InvokeServer: routes, token, files,
// the access log).
//
// The layer hands over a request only once its whole body has arrived within the limits;
// the handler returns the answer, whose framing (Content-Length, keep-alive) the layer adds.
// A handler never sees the socket, and the layer never knows the routes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorrel::host {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;       // "GET", "POST", ...
  std::string target;       // as sent: path and query
  std::string path;         // target without its query, not yet percent-decoded
  HttpHeaders headers;      // in the order sent, names as sent
  std::string peer_address; // the TCP peer: "127.0.0.1", "::1"
  int peer_port = 0;
  std::string body;

  // The first header of that name (any case), or "" when there is none.
  std::string Header(std::string_view name) const;
};

// A file, or a part of it, sent as the body without reading it into memory.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct FileSlice {
  std::shared_ptr<OpenFile> file;  // null: the response's body is `body`
  uint64_t offset = 0;
  uint64_t length = 0;
};

struct HttpResponse {
  int status = 200;
  HttpHeaders headers;  // without Content-Length and Connection: the layer sets those
  std::string body;
  FileSlice file;       // when set, sent instead of `body`
  bool head_only = false;  // the framing of the body without it (the layer sets it for HEAD)
};

}  // namespace sorrel::host
