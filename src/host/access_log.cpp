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

// One line stays one line, whatever the description holds.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '"') c = c == '"' ? '\'' : ' ';
  }
  return text;
}

// A login with a blank stays one field: its blanks (and percent signs) are percent-encoded.
std::string OneField(const std::string& text) {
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
  const std::string user = record.user.empty() ? "-" : OneField(record.user);
  std::string line = utc_time + " " + record.client + " " + user + " " + record.method + " " + OneLine(record.path) +
                     " " + (record.progid.empty() ? "-" : OneLine(record.progid)) + " " +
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
