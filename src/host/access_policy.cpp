/*
 * Holds the databases and root folders named at start and refuses any step whose database or place
 * arguments fall outside them. The constructor sorts each database into a connection string (it
 * holds "=") or a file, and resolves the files and roots once. Check walks the arguments
 * DatabasesAndPlacesOf marks and hands each one to CheckDatabase or CheckPlace. A file is allowed
 * by its plain name before any look-up, or else by its resolved path. A place is resolved, from a
 * root's resolved path when it begins with that root's name, and must lie inside some root; every
 * refusal is a StepRefused.
 */
#include "host/access_policy.h"

#include <algorithm>
#include <stdexcept>

#include "common/connection_string_mask.h"
#include "db/backend.h"
#include "host/guarded_arguments.h"
#include "host/resolved_path.h"

namespace sorrel::host {
namespace {

namespace fs = std::filesystem;

// A control character (a NUL above all) would cut or bend the name the member opens.
bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < ' '; });
}

// An empty text counts as blank, since all_of holds over no characters.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

// The folder part of a prefix: everything up to its last "/", or the current folder.
std::string FolderOfPrefix(const std::string& prefix) {
  const size_t slash = prefix.find_last_of('/');
  // "out/report-" gives "out/"; "report-" has no slash and gives ".", so a bare prefix is checked
  // as the current folder.
  return slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
}

// A name that is itself the path it leads to before links: absolute, no "." or "..".
std::string PlainName(const std::string& name) {
  const fs::path given(name);
  // A relative or non-normal name such as "/srv/../srv/db" gets an empty name, which never matches
  // by name, so it can only be allowed by its resolved path.
  return given.is_absolute() && given.lexically_normal() == given ? name : std::string();
}

// `resolve`'s answer for `path`; a path that cannot be resolved is refused.
template <typename Resolve>
fs::path Resolved(const std::string& path, Resolve resolve) {
  try {
    return resolve();
  } catch (const std::exception& e) {
    throw StepRefused("the path \"" + path + "\" cannot be resolved: " + e.what());
  }
}

}  // namespace

AccessPolicy::AccessPolicy(const std::vector<std::string>& databases,
                           const std::vector<std::string>& roots) {
  for (const std::string& database : databases) {
    if (database.find('=') != std::string::npos) {
      connection_strings_.emplace_back(database);
    } else {
      database_files_.push_back({PlainName(database), ResolvePath(database)});
    }
  }
  for (const std::string& root : roots) {
    NamedPath named{PlainName(root), ResolvePath(root)};
    // The trailing slash is dropped so that RootNamedIn's boundary test works; "/" alone is kept,
    // because dropping it would leave an empty name.
    if (named.name.size() > 1 && named.name.back() == '/') named.name.pop_back();  // "/srv/docs/"
    if (!fs::is_directory(named.resolved)) throw std::runtime_error("the root " + root + " is not a folder");
    roots_.push_back(std::move(named));
  }
}

void AccessPolicy::Check(const std::string& /*progid*/, const Operation& operation, const Args& args) {
  // progid is not used: only the operation's role-marked arguments decide.
  for (const GuardedArgument& argument : DatabasesAndPlacesOf(operation)) {
    if (argument.index >= args.size()) continue;  // a wrong count: Invoke refuses it
    const std::string text = args[argument.index].AsText();
    switch (argument.role) {
      case ArgumentRole::kDatabase: CheckDatabase(text); break;
      case ArgumentRole::kFolderPrefix: CheckPlace(text, /*is_prefix=*/true); break;
      case ArgumentRole::kFolder:
      case ArgumentRole::kFile: CheckPlace(text, /*is_prefix=*/false); break;
      default: break;  // DatabasesAndPlacesOf gives no other role
    }
  }
}

void AccessPolicy::CheckDatabase(const std::string& connection_string) const {
  // A string that names nothing reaches nothing: it fails at the first statement.
  if (connection_string.empty()) return;
  if (HasControlCharacter(connection_string)) throw StepRefused("a connection string holds a control character");
  if (IsBlank(connection_string)) return;
  // A file named exactly as at start matches by name with no file system look-up; otherwise it is
  // resolved and compared with the resolved paths of the start-up files.
  if (const auto file = db::EmbeddedDatabaseFile(connection_string)) {
    const auto named = [&](const NamedPath& database) { return database.name == *file; };
    if (std::any_of(database_files_.begin(), database_files_.end(), named)) return;
    const fs::path resolved = Resolved(*file, [&] { return ResolvePath(*file); });
    const auto same = [&](const NamedPath& database) { return database.resolved == resolved; };
    if (std::any_of(database_files_.begin(), database_files_.end(), same)) return;
  } else {
    const db::ConnectionString parts(connection_string);
    // Compared as db::ConnectionString values against the strings given at start.
    if (std::find(connection_strings_.begin(), connection_strings_.end(), parts) != connection_strings_.end()) return;
  }
  throw StepRefused("the database is not one this server was started with: " +
                    MaskConnectionPasswords(connection_string));
}

void AccessPolicy::CheckPlace(const std::string& path, bool is_prefix) const {
  if (HasControlCharacter(path)) throw StepRefused("a path holds a control character");
  // For a prefix, only its folder part is checked.
  const std::string place = is_prefix ? FolderOfPrefix(path) : path;
  const NamedPath* named_root = RootNamedIn(place);
  // Resolving from the root's resolved path ties a path written with the root's start-up name to
  // that root as it was resolved once.
  const fs::path resolved = Resolved(place, [&] {
    return named_root ? ResolveBelow(named_root->resolved, place.substr(named_root->name.size()))
                      : ResolvePath(place);
  });
  for (const NamedPath& root : roots_) {
    if (LiesInside(resolved, root.resolved)) return;
  }
  throw StepRefused("the path \"" + path + "\" lies outside the folders this server may use");
}

const AccessPolicy::NamedPath* AccessPolicy::RootNamedIn(const std::string& path) const {
  for (const NamedPath& root : roots_) {
    const std::string& name = root.name;
    // Root "/srv/docs" matches "/srv/docs" and "/srv/docs/a" but not "/srv/docsx"; roots with
    // empty names are skipped, and the first match in start-up order wins.
    if (name.empty() || path.compare(0, name.size(), name) != 0) continue;
    if (path.size() == name.size() || path[name.size()] == '/' || name == "/") return &root;
  }
  return nullptr;
}

}  // namespace sorrel::host
