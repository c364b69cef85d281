// The serve sub-command: runs InvokeServer until SIGTERM or SIGINT, then lets the requests
// in flight finish and returns 0. Prints the address it serves on.
#pragma once

#include <string>

#include "host/invoke_server.h"

namespace sorrel::host {

// Reads the bearer token from a file: its first line, without surrounding blanks. Throws
// std::runtime_error when the file cannot be read or holds no token.
std::string ReadTokenFile(const std::string& file);

// access_log_file "" writes the access log to stdout. Returns the exit code.
int ServeCommand(const ServeOptions& options, const std::string& access_log_file);

}  // namespace sorrel::host
