#include "host/access_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/connection_string_mask.h"

namespace sorrel::host {
namespace {

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
  return text;
}

std::string Joined(const std::vector<std::string>& members) {
  std::string out;
  for (const std::string& member : members) out += (out.empty() ? "" : ",") + member;
  return out.empty() ? "-" : out;
}

// One line stays one line, and a terminal that shows the log obeys none of the client's
// text: control characters (NUL, ESC, CR, LF, DEL) become \xNN, a backslash \\, and a
// double quote (which closes the error field) a single one.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
      out += escaped;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c == '"' ? '\'' : c;
    }
  }
  return out;
}

std::string Field(std::string_view text) { return text.empty() ? "-" : OneLine(text); }

// A login with a blank stays one field: its blanks (and percent signs) are percent-encoded.
std::string UserField(std::string_view text) {
  if (text.empty()) return "-";
  std::string out;
  for (char c : OneLine(text)) {
    if (c == ' ') out += "%20";
    else if (c == '%') out += "%25";
    else out += c;
  }
  return out;
}

}  // namespace

std::string AccessLine(const AccessRecord& record, const std::string& utc_time) {
  char millis[32];
  std::snprintf(millis, sizeof(millis), "%.1fms", record.milliseconds);
  std::string line = utc_time + " " + Field(record.client) + " " + UserField(record.user) + " " +
                     Field(record.method) + " " + Field(record.path) + " " + Field(record.progid) + " " +
                     OneLine(Joined(record.members)) + " " + std::to_string(record.status) + " " + millis;
  if (!record.error.empty()) line += " \"" + OneLine(MaskConnectionPasswords(record.error)) + "\"";
  return line;
}

void AccessLog::Write(const AccessRecord& record) {
  const std::string line = AccessLine(record, UtcNow()) + "\n";
  std::lock_guard lock(mutex_);
  out_ << line << std::flush;
}

}  // namespace sorrel::host
