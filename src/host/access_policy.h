// AccessPolicy: the databases and folders that requests to `serve` may name.
//
// Named at start: databases (a file of the embedded database, or a whole connection string
// for another backend) and root folders. A step whose connection string names any other
// database, or whose file or folder lies outside every root once ".." and symbolic links are
// resolved, is refused before its member runs. With nothing named, nothing is allowed.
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
  std::vector<std::filesystem::path> database_files_;
  std::vector<db::ConnectionString> connection_strings_;
  std::vector<std::filesystem::path> roots_;
};

}  // namespace sorrel::host
