/*
 * Finds a request header by name regardless of case, and closes an OpenFile's descriptor on
 * destruction.
 */
#include "host/http_exchange.h"

#include <unistd.h>

#include "frame/ascii_case.h"

namespace sorrel::host {

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // Only the first match counts; later headers of the same name are ignored.
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return "";
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sorrel::host
