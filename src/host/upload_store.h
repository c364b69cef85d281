// StoreUpload: a file a browser sends (`POST /upload?name=...`), kept in the upload folder
// for a member to take: checkin and ULXUploadDraft read the file and delete it.
//
// The name is the browser's file name with a fresh random prefix ("u1f3a9c0d2e4b5a6_name"),
// so uploads never meet and the name keeps what the members read from it (the extension,
// and the "[docid]" a check-in needs). A name with a path separator, "..", a control
// character or nothing in it is refused. The file is created new (never through a link at
// its name). Thread-safe.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace sorrel::host {

// The refusal of a name; its message says why.
class UploadRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `content` into `folder` and returns the file's path. Throws UploadRefused for a bad
// name, std::runtime_error when the file cannot be written (nothing is left behind).
std::string StoreUpload(const std::string& folder, const std::string& name, std::string_view content);

}  // namespace sorrel::host
