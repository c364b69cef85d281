// DebugLog: the plain-text trace log of a deliverable.
//
// One Write appends one line: the local date and time as "dd.mm.yyyy hh:nn:ss", one blank,
// the text, CR LF; the text goes out in Windows-1252 ("?" for what it cannot hold). The file
// lives in the Env's log folder, which is never created: logging is on only while the folder
// exists. Writing never fails and never throws; a line that cannot be written is lost.
// Thread-safe as far as the file system makes appends of one line (no lock is taken).
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

class Env;

inline constexpr const char* kWebUtlsLogName = "ulxdebug64.log";
inline constexpr const char* kQuizboxLogName = "quizbox.log";

class DebugLog {
 public:
  DebugLog(Env& env, std::string file_name);

  void Write(std::string_view text) const noexcept;
  void operator()(std::string_view text) const noexcept { Write(text); }

  Env& env() const { return env_; }
  // Full path of the log file in the current log folder.
  std::string Path() const;

 private:
  Env& env_;
  std::string file_name_;
};

}  // namespace sorrel
