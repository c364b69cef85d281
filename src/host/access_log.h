// AccessLog: one line per request served.
//
//   2026-12-12T10:04:05.123Z 127.0.0.1:50412 anna POST /invoke Sorrel.WebUtls put:ConStr,call:GetDoc 200 12.4ms
//
// Time in UTC to the millisecond, the client's address and port, the user the front server
// authenticated (browser mode; "-" otherwise), method and path, the
// ProgID and the members a request to /invoke named ("-" otherwise), the HTTP status and
// the time taken ("-" for a field the request did not get to). An error description follows
// in quotes; connection-string passwords in it are masked as in the debug log. Control
// characters a client sent (ESC, NUL, line ends) are written as \xNN, a backslash as \\,
// so that a line stays one line and a terminal showing it obeys none of them. Lines are
// written whole: thread-safe.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace sorrel::host {

struct AccessRecord {
  std::string client;  // "address:port"
  std::string user;    // the authenticated login; "" when none
  std::string method;
  std::string path;
  std::string progid;
  std::vector<std::string> members;
  int status = 0;
  double milliseconds = 0;
  std::string error;  // "" when none
};

// The line, without its end.
std::string AccessLine(const AccessRecord& record, const std::string& utc_time);

class AccessLog {
 public:
  explicit AccessLog(std::ostream& out) : out_(out) {}
  void Write(const AccessRecord& record);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace sorrel::host
