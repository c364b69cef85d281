// ServeFolderFile: a GET or HEAD of a file in a served folder (the static site, the
// document folder) as an HTTP answer.
//
// The URL path is percent-decoded and resolved below the folder as the kernel would follow
// it, symbolic links included; a file whose resolved path leaves the folder is not served,
// and neither is one whose open descriptor turns out to lie elsewhere (a link swapped in
// between). A folder answers with its index.html. The body is sent from the open file, never
// read into memory; a Range header is answered as PlanByteRange says.
//
// Returns nullopt when the folder has no such file (another folder may have it). Reads the
// file system; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/http_exchange.h"

namespace sorrel::host {

// `folder` must be resolved (ResolvePath); `url_path` is the part of the path below it.
std::optional<HttpResponse> ServeFolderFile(const std::filesystem::path& folder, const std::string& url_path,
                                            const HttpRequest& request);

// "%41b+c" as "Ab+c"; nullopt for a broken escape or an escaped NUL.
std::optional<std::string> PercentDecoded(const std::string& text);

}  // namespace sorrel::host
