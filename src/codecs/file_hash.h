// GetFileHash: the hash by which the system tells whether a file on disk matches a stored
// version: the MD5 digest of the file's bytes as 32 upper-case hexadecimal digits.
// Thread-safe: no shared state.
#pragma once

#include <string>

namespace sorrel {

inline constexpr const char* kHashErrorText = "error creating hash";

// "" when no file exists under the name (a folder is not a file); "error creating hash"
// when it exists but cannot be hashed (cannot be opened, is locked by another process, a
// read fails); else the 32 digits. Never throws. Callers pass the text on to the database unchanged.
std::string GetFileHash(const std::string& path) noexcept;

}  // namespace sorrel
