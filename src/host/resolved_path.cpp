/*
 * Resolves a path one component at a time, the way the kernel walks it. Follow starts at the root
 * or at a given folder and hands each component to Step, which handles ".", "..", plain names and
 * symbolic links, and calls Follow again for a link's target. One counter of links left is passed
 * by reference through the whole walk, so chained and nested links all draw on the same budget of
 * 40.
 */
#include "host/resolved_path.h"

#include <stdexcept>
#include <system_error>

namespace sorrel::host {
namespace {

namespace fs = std::filesystem;

// As the kernel's limit of links followed in one look-up.
constexpr int kMaxLinks = 40;

fs::path Follow(const fs::path& path, const fs::path& start, int& links_left);

// One more component on a resolved base.
fs::path Step(const fs::path& base, const fs::path& component, int& links_left) {
  if (component == "." || component.empty()) return base;
  // From "/a/b", ".." gives "/a"; at "/" it stays "/", since the root has no relative part.
  if (component == "..") return base.has_relative_path() ? base.parent_path() : base;
  const fs::path next = base / component;
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(next, error))) return next;
  if (--links_left < 0) throw std::runtime_error("too many symbolic links in " + next.string());
  const fs::path target = fs::read_symlink(next, error);
  if (error) throw std::runtime_error("cannot read the link " + next.string());
  // A relative target is read from the link's own folder, base; an absolute one is read from the
  // root.
  return Follow(target, base, links_left);
}

// `path` resolved, relative paths taken from the resolved folder `start`.
fs::path Follow(const fs::path& path, const fs::path& start, int& links_left) {
  fs::path resolved = path.is_absolute() ? path.root_path() : start;
  for (const fs::path& component : path.relative_path()) {
    resolved = Step(resolved, component, links_left);
  }
  return resolved;
}

}  // namespace

fs::path ResolvePath(const std::string& path) {
  int links_left = kMaxLinks;
  const fs::path given(path);
  if (given.is_absolute()) return Follow(given, "/", links_left);
  return Follow(given, Follow(fs::current_path(), "/", links_left), links_left);
}

fs::path ResolveBelow(const fs::path& folder, const std::string& relative) {
  int links_left = kMaxLinks;
  // relative_path() drops any root, so "/x" is taken as "x" below folder.
  return Follow(fs::path(relative).relative_path(), folder, links_left);
}

bool LiesInside(const fs::path& path, const fs::path& root) {
  std::string prefix = root.string();
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  const std::string text = path.string() + '/';
  // The added slashes make "/srv/files2" fail against the root "/srv/files", while "/srv/files"
  // itself matches.
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace sorrel::host
