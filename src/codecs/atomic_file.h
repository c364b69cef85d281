// atomic_file: writing a file so that readers see either its old content or the whole new
// one, never a part. Thread-safe: no shared state.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

// Writes bytes to a new file beside path (same folder, a unique name) and renames it over
// path. A symbolic link at path is replaced, never followed. On failure nothing is left of
// the new file, path keeps what it held, and Error is thrown ("Cannot create file ..." and
// the like).
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// A fresh empty file beside path, named after it with a unique ending, for work in progress
// that is renamed over path or removed later. Throws Error when it cannot be created.
std::string CreateSiblingTempFile(const std::string& path);

}  // namespace sorrel
