/*
 * Keeps the real environment's log folder behind one mutex, and gives Env's default stamp claim
 * one sequence per process.
 */
#include "frame/env.h"

#include <mutex>

#include "frame/file_path.h"
#include "frame/time_stamp_sequence.h"

namespace sorrel {
namespace {

std::mutex g_folder_mutex;
#ifdef _WIN32
std::string g_log_folder = "c:\\bin\\";
#else
std::string g_log_folder = "/var/log/sorrel/";
#endif

}  // namespace

std::string DefaultLogFolder() {
  std::lock_guard lock(g_folder_mutex);
  return g_log_folder;
}

void SetDefaultLogFolder(std::string folder) {
  std::lock_guard lock(g_folder_mutex);
  // The folder is stored with a delimiter, so readers can append a file name directly.
  g_log_folder = WithTrailingDelimiter(std::move(folder));
}

int64_t Env::ClaimTimeStampMs(int64_t clock_ms) {
  static ProcessTimeStampSequence ids;
  return ids.Claim(clock_ms);
}

}  // namespace sorrel
