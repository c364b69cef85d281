// InvokeServer: the objects over HTTP (`sorrel-host serve`): the routes, the token and the
// access log, on the HTTP layer of HttpServer (connections, limits, time-outs).
//
//   POST /invoke   one request of the host protocol (RunInvokeRequest, as `invoke`):
//                  200 with the answer, also when a member's error stopped it ("error");
//                  400 not of the protocol's form; 401 a missing or wrong bearer token;
//                  403 a step named a database or path this server does not allow;
//                  413 a body above the limit; 503 past the time limit.
//   POST /upload?name=…  stores the body in the upload folder for checkin or ULXUploadDraft
//                  and answers {"path": …} (only with an upload folder; needs what /invoke needs)
//   GET  /documents  the documents of the (first) database, for the demo site's list
//   GET  /whoami   {"login", "contactId", "address"}: the caller in browser mode, empty otherwise
//   GET  /health   200 {"status":"ok"}
//   GET  /files/…  the files of the document folder (needs the token, when there is one)
//   GET  /…        static files from the static folders, the first that has the file
//   GET  /config.js with static folders and none holding that file: the site's settings
//                  made from these options (site_config.h)
// Files (GET and HEAD) are served only where their resolved path stays inside their folder,
// with single byte ranges. Error answers hold {"error": {"description"}}, connection-string
// passwords masked.
//
// In browser mode (identity_options.h) /invoke, /upload and /files/ need a caller that the
// trusted front server names (401/403 otherwise), and /invoke runs as that caller under the
// page rules (acting_user_guard.h).
//
// Each /invoke request creates its object, runs its steps and releases it on a worker
// thread; the statements of a request past its time limit are interrupted, and so is its
// wait for another writer's lock. Every request gets one access-log line, and so does every
// request or connection the HTTP layer refuses. Bind, Run and Stop may be called from
// different threads; Stop closes waiting connections at once, lets the requests that run
// finish (for the time limit and a few seconds more at most) and makes Run return.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/identity_options.h"

namespace sorrel {
class Env;
}

namespace sorrel::host {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;                         // 0: any free port
  int threads = 0;                         // workers running requests; 0: one per core
  std::vector<std::string> databases;      // files, or connection strings (with "=")
  std::vector<std::string> roots;          // folders the members may use
  std::vector<std::string> static_folders; // served at "/"
  std::string files_folder;                // served at "/files/"; "" for none
  std::string site_user;                   // the user the site's pages act as (config.js)
  std::string token;                       // "" for none
  size_t body_limit = 1 << 20;
  int time_limit_ms = 30000;
  // What a client may take, and hold (see HttpServer).
  int header_timeout_ms = 10000;
  int body_timeout_ms = 30000;
  int idle_timeout_ms = 5000;
  size_t max_connections = 1000;
  size_t max_connections_per_client = 64;  // 0: no limit per address
  IdentityOptions identity;
  std::string upload_folder;               // "" for no /upload
};

class InvokeServer {
 public:
  // Throws std::runtime_error for options that cannot work (a missing root or folder) or
  // that would serve callers nobody vouches for (CheckIdentityAtStart).
  InvokeServer(const ServeOptions& options, Env& env, std::ostream& access_log);
  ~InvokeServer();
  InvokeServer(const InvokeServer&) = delete;
  InvokeServer& operator=(const InvokeServer&) = delete;

  // Binds the address; returns the port. Throws std::runtime_error when it cannot.
  int Bind();
  // Serves until Stop. Returns false when requests still ran after Stop's wait (the
  // caller should end the process rather than wait for them). REQUIRES: Bind succeeded.
  bool Run();
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorrel::host
