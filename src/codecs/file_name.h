// file_name: turning a document's description into a piece of a file name.
// Pure functions on UTF-8 text; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

// Longest description, in characters, that goes into a safe name.
inline constexpr int kSafeNameMaxChars = 200;

// Replaces each of , > < : ; + * # & % ~ ! | ` ´ ? / \ ' and the blank by "_" and removes
// the double quote. Everything else stays (letters outside ASCII, full stops). Never cuts.
std::string CleanFileName(std::string_view text);

// The document's safe name: its first 200 characters (not bytes), then CleanFileName.
std::string SafeName(std::string_view description);

// True when name stays one file name inside its folder: not empty, without "/", "..", and
// control characters (bytes below 0x20, and 0x7F). Names put together from page values are
// checked with it before anything is written under them.
bool IsPlainFileName(std::string_view name);

}  // namespace sorrel
