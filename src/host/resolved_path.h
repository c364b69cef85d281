// ResolvePath: where a path really leads, as the kernel would follow it.
//
// A relative path starts at the current folder. Components are followed one by one: "."
// stays, ".." goes to the parent of what is resolved so far, and an existing symbolic link is
// replaced by its resolved target. Components that do not exist (yet) are taken as plain
// names, since a member creates them as folders or files. The result is absolute and has no
// ".", ".." or symbolic link in its existing part.
//
// Throws std::runtime_error for a loop of links. Reads the file system; thread-safe.
#pragma once

#include <filesystem>
#include <string>

namespace sorrel::host {

std::filesystem::path ResolvePath(const std::string& path);

// `relative` resolved from `folder`, which must be resolved already: the same answer as
// ResolvePath(folder + "/" + relative) without looking at folder's own components again.
std::filesystem::path ResolveBelow(const std::filesystem::path& folder, const std::string& relative);

// True when `path` is `root` or lies below it; both resolved.
bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace sorrel::host
