#include "common/debug_log.h"

#include <cstdio>
#include <memory>

#include "common/codepage.h"
#include "frame/env.h"
#include "frame/file_system.h"

namespace sorrel {
namespace {

std::string TimeStampText(const LocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof(text), "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year,
                t.hour, t.minute, t.second);
  return text;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

DebugLog::DebugLog(Env& env, std::string file_name) : env_(env), file_name_(std::move(file_name)) {}

std::string DebugLog::Path() const { return env_.LogFolder() + file_name_; }

void DebugLog::Write(std::string_view text) const noexcept {
  try {
    // "a" never creates the folder: a missing log folder means logging is off.
    std::unique_ptr<std::FILE, FileCloser> file(OpenLogFileForAppend(Path()));
    if (!file) return;
    std::string line = TimeStampText(env_.Now()) + " " + Utf8ToCp1252(text) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), file.get());
  } catch (...) {
    // The line is lost; the caller never learns of it.
  }
}

}  // namespace sorrel
