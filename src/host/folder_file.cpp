/*
 * Answers a request for a file inside a served folder. It percent-decodes the URL path and
 * resolves it below the folder. It then checks twice that the file stays inside: once by the
 * resolved path and once by where the opened descriptor really lies. Finally it builds a response
 * that streams from the descriptor, as a whole file, one byte range, or a 416. Returns nullopt for
 * anything it will not or cannot serve.
 */
#include "host/folder_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "frame/ascii_case.h"
#include "host/byte_ranges.h"
#include "host/resolved_path.h"

namespace sorrel::host {
namespace {

namespace fs = std::filesystem;

std::string ContentType(const fs::path& file) {
  static const std::array<std::pair<const char*, const char*>, 22> kTypes = {{
      {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".json", "application/json; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"}, {".xml", "application/xml"},
      {".svg", "image/svg+xml"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".ico", "image/x-icon"},
      {".webp", "image/webp"}, {".pdf", "application/pdf"}, {".zip", "application/zip"},
      {".wasm", "application/wasm"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
      {".map", "application/json; charset=utf-8"}, {".mp4", "video/mp4"},
  }};
  // The extension is lower-cased, so "LOGO.PNG" matches ".png". Any extension not in the table, or
  // none at all, gives application/octet-stream.
  const std::string extension = LowerAscii(file.extension().string());
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

int HexDigit(char c) {
  // Returns 0 to 15 for a hex digit of either case, and -1 for anything else.
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAsciiChar(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Where the open descriptor really is: the kernel's own answer, after every link.
fs::path OpenedPath(int fd) {
  std::error_code error;
  // On failure the error code is set and the path returned is empty.
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

}  // namespace

std::optional<std::string> PercentDecoded(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two characters after '%': "%4" at the end of the text fails, while "%41"
    // gives "A".
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    // "%00" is refused, so an escaped NUL never reaches the file system.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<HttpResponse> ServeFolderFile(const fs::path& folder, const std::string& url_path,
                                            const HttpRequest& request) {
  const std::optional<std::string> relative = PercentDecoded(url_path);
  // A raw NUL, which decoding lets through, is refused as well.
  if (!relative || relative->find('\0') != std::string::npos) return std::nullopt;
  fs::path file;
  try {
    file = ResolveBelow(folder, *relative);
    std::error_code error;
    // A folder is served by its index.html, resolved the same way, so a link named index.html is
    // followed too.
    if (fs::is_directory(file, error)) file = ResolveBelow(file, "index.html");
  } catch (const std::runtime_error&) {
    return std::nullopt;  // a loop of links
  }
  // The resolved path must lie inside the folder: "../x" or a link out of it ends here.
  if (!LiesInside(file, folder)) return std::nullopt;

  // O_NOFOLLOW fails the open if the last component has become a symbolic link since resolving.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // From here on the descriptor is owned by OpenFile, so each early return closes it.
  auto open_file = std::make_shared<OpenFile>(fd);
  struct stat status {};
  // Only regular files are served. The kernel's own path for the descriptor must also lie in the
  // folder, which catches a directory swapped for a link between resolving and opening.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !LiesInside(OpenedPath(fd), folder)) {
    return std::nullopt;
  }

  const uint64_t size = static_cast<uint64_t>(status.st_size);
  HttpResponse response;
  response.headers = {{"Content-Type", ContentType(file)}, {"Accept-Ranges", "bytes"}};
  response.file = {open_file, 0, size};
  // Without a Range header the plan is presumably neither case below, so the whole file is sent
  // with status 200.
  const ByteRangePlan plan = PlanByteRange(request.Header("Range"), size);
  if (plan.answer == ByteRangePlan::Answer::kUnsatisfiable) {
    response.status = 416;
    response.file = {};
    response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
  } else if (plan.answer == ByteRangePlan::Answer::kPart) {
    response.status = 206;
    response.file = {open_file, plan.first, plan.length};
    // first 100 and length 50 of a 1000-byte file give "bytes 100-149/1000".
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(plan.first) + "-" +
                                                       std::to_string(plan.first + plan.length - 1) + "/" +
                                                       std::to_string(size));
  }
  return response;
}

}  // namespace sorrel::host
