// file_name: turning a document's description into a piece of a file name, and keeping the
// names the document members build inside their folder and within what the file system takes.
// Pure functions on UTF-8 text; thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sorrel {

// Longest description, in characters, that goes into a safe name.
inline constexpr int kSafeNameMaxChars = 200;

// The most bytes one component of a path may take (NAME_MAX of Linux file systems).
inline constexpr size_t kMaxFileNameBytes = 255;

// Replaces each of , > < : ; + * # & % ~ ! | ` ´ ? / \ ' and the blank by "_" and removes
// the double quote. Everything else stays (letters outside ASCII, full stops), except control
// characters (bytes below 32, and 127), which also become "_": a line break or a NUL has no
// place in a file name. Never cuts.
std::string CleanFileName(std::string_view text);

// The document's safe name: its first 200 characters (not bytes), then CleanFileName.
std::string SafeName(std::string_view description);

// The text with "/", "\" (on Windows also ":") and control characters replaced by "_", all
// else as it stands: for a stored value (a document code) that goes into a file name
// unchanged but must not open a folder of its own.
std::string WithoutPathCharacters(std::string_view text);

// True when name stays one file name inside its folder: not empty, without "/" (on Windows
// "\", "/" and ":"), "..", and control characters (bytes below 0x20, and 0x7F). Names put
// together from page values are checked with it before anything is written under them.
bool IsPlainFileName(std::string_view name);

// build(name), with name cut at a character boundary just far enough that no component of
// the built path is longer than kMaxFileNameBytes; what build adds around the name (folder,
// id part, extension) stays whole. When even an empty name would not fit, build(name)
// unchanged: cutting the name cannot help then.
std::string FitNameToFileSystem(std::string_view name,
                                const std::function<std::string(std::string_view name)>& build);

}  // namespace sorrel
