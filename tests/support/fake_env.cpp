/*
 * Keeps the test clock and the server-file table of FakeEnv. SleepMs records each pause and moves
 * the held date-time forward through AdvanceMs instead of blocking. Server files are stored and
 * found under lower-cased ProgIDs, so lookups ignore case.
 */
#include "support/fake_env.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace sorrel::testing {
namespace {

// An empty folder becomes "/", and a folder already ending in "/" is returned unchanged, so
// "/tmp/x/" does not turn into "/tmp/x//".
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

// Each byte goes through unsigned char because std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

FakeEnv::FakeEnv(std::string host_folder, std::string log_folder)
    : host_folder_(WithSlash(std::move(host_folder))), log_folder_(WithSlash(std::move(log_folder))) {}

void FakeEnv::SleepMs(int milliseconds) {
  sleeps_.push_back(milliseconds);
  AdvanceMs(milliseconds);
}

void FakeEnv::AdvanceMs(int64_t milliseconds) {
  std::tm tm{};
  tm.tm_year = now_.year - 1900;
  tm.tm_mon = now_.month - 1;
  tm.tm_mday = now_.day;
  tm.tm_hour = now_.hour;
  tm.tm_min = now_.minute;
  tm.tm_sec = now_.second;
  // std::tm holds whole seconds, so the milliseconds are split off first; e.g. 7 ms plus 1995
  // gives 2002, which is a carry of 2 seconds and 2 ms.
  int64_t total_ms = now_.millisecond + milliseconds;
  int64_t carry_seconds = total_ms / 1000;
  int64_t ms = total_ms % 1000;
  // Division truncates toward zero, so 7 - 10 = -3 gives carry 0 and ms -3; a second is borrowed
  // to give 997 ms and carry -1.
  if (ms < 0) {
    ms += 1000;
    carry_seconds -= 1;
  }
  // timegm reads the fields as UTC, so the carried seconds roll over minutes, days, months and
  // years through gmtime_r.
  std::time_t t = timegm(&tm) + carry_seconds;
  std::tm out{};
  gmtime_r(&t, &out);
  now_ = {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec,
          static_cast<int>(ms)};
}

void FakeEnv::SetServerFile(const std::string& progid, std::string file) {
  server_files_[Lower(progid)] = std::move(file);
}

std::string FakeEnv::ServerFileOf(const std::string& progid) {
  auto it = server_files_.find(Lower(progid));
  // An unregistered ProgID gives an empty string.
  return it == server_files_.end() ? std::string() : it->second;
}

}  // namespace sorrel::testing
