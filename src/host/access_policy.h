// AccessPolicy: the databases and folders that requests to `serve` may name.
//
// Named at start: databases (a file of the embedded database, or a whole connection string
// for another backend) and root folders. A step whose connection string names any other
// database, or whose file or folder lies outside every root once ".." and symbolic links are
// resolved, is refused before its member runs. With nothing named, nothing is allowed. The
// values checked are those the dispatch table gives a database or place role
// (guarded_arguments.h), so a member's new or moved values are checked as it declares them.
//
// A path is resolved component by component, a look-up of the file system for each; the
// names given at start are resolved once. So a database named exactly as at start is that
// database, and a path that begins with a root exactly as named is resolved from the root on.
//
// Built once, then read by every request thread: Check is thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "db/connection_string.h"
#include "host/invoke_request.h"

namespace sorrel::host {

class AccessPolicy : public StepGuard {
 public:
  // `databases`: files (no "=") or connection strings (with "="). Files and roots are
  // resolved now; a root must exist. Throws std::runtime_error otherwise.
  AccessPolicy(const std::vector<std::string>& databases, const std::vector<std::string>& roots);

  void Check(const std::string& progid, const Operation& operation, const Args& args) override;

  // Throw StepRefused with the reason.
  void CheckDatabase(const std::string& connection_string) const;
  void CheckPlace(const std::string& path, bool is_prefix) const;

 private:
  struct NamedPath {
    std::string name;  // as named at start when absolute and plain, else empty
    std::filesystem::path resolved;
  };

  // The root whose name `path` begins with (up to a "/"), or null.
  const NamedPath* RootNamedIn(const std::string& path) const;

  std::vector<NamedPath> database_files_;
  std::vector<db::ConnectionString> connection_strings_;
  std::vector<NamedPath> roots_;
};

}  // namespace sorrel::host
