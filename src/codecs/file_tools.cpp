#include "codecs/file_tools.h"

#include <limits>
#include <optional>
#include <string_view>

#include "codecs/posix_file.h"
#include "frame/ascii_case.h"
#include "frame/automation_date.h"
#include "frame/env.h"
#include "frame/file_path.h"

namespace sorrel {
namespace {

// From the last full stop of the name part on, full stop included; "" when there is none.
std::string LowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < NameStartOf(path)) return "";
  return LowerAscii(std::string_view(path).substr(dot));
}

}  // namespace

bool IsFileInUse(const std::string& path) noexcept {
  if (!FileExists(path)) return false;
  const std::string extension = LowerExtension(path);
  if (!extension.empty() && std::string_view(kNeverInUseExtensions).find(extension) != std::string_view::npos) {
    return false;
  }
  return !CanOpenExclusively(path);
}

double GetFileDateTime(Env& env, const std::string& path) noexcept {
  std::optional<LocalDateTime> time;
  if (!IsFolder(path)) time = LastWriteTimeOf(path);
  if (!time) return EncodeAutomationDate(env.Now());
  time->second &= ~1;  // the two-second steps of the DOS file time
  return EncodeAutomationDate(*time);
}

int32_t GetFileSizeByName(const std::string& path) noexcept {
  const int64_t size = EntrySizeOf(path);
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(size);
}

}  // namespace sorrel
