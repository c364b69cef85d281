// File paths of the platform: the delimiter the system writes between folder and name, the
// characters that separate the parts of a path it is given, and the bridge between the
// UTF-8 text the objects keep and std::filesystem, whose narrow strings mean the ANSI code
// page on Windows. Constants and pure functions; thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorrel {

#ifdef _WIN32
// Windows writes "\" and also accepts "/" (and ":" after a drive) in the paths it is given.
inline constexpr char kPathDelimiter = '\\';
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr char kPathDelimiter = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

// Characters that take a page value out of one file name: the separators, and on Windows
// also ":" (a drive, or a stream of the file).
#ifdef _WIN32
inline constexpr std::string_view kNotInFileName = "\\/:";
#else
inline constexpr std::string_view kNotInFileName = "/";
#endif

inline bool IsPathSeparator(char c) { return kPathSeparators.find(c) != std::string_view::npos; }

// Where the name part of path starts: after the last separator, 0 when there is none.
inline size_t NameStartOf(std::string_view path) {
  const size_t separator = path.find_last_of(kPathSeparators);
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// The folder with the delimiter appended unless it already ends in a separator; "" gets one.
inline std::string WithTrailingDelimiter(std::string folder) {
  if (folder.empty() || !IsPathSeparator(folder.back())) folder.push_back(kPathDelimiter);
  return folder;
}

// A std::filesystem path of UTF-8 text, and back.
inline std::filesystem::path Utf8Path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace sorrel
