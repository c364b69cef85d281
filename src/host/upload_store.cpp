/*
 * Stores a browser upload under a name made of a random prefix and the checked browser name. The
 * name is validated first. Then up to eight prefixes are tried with exclusive creation, and the
 * content is either written whole or the new file is removed.
 */
#include "host/upload_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace sorrel::host {
namespace {

constexpr size_t kMaxNameLength = 200;
constexpr int kAttempts = 8;

void RequireSafeName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) throw UploadRefused("the upload needs a file name of 1 to 200 bytes");
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.find("..") != std::string::npos) {
    throw UploadRefused("the file name \"" + name + "\" holds a path separator or \"..\"");
  }
  // Each byte is read as unsigned, so UTF-8 bytes above 0x7f pass; bytes below space and DEL are
  // refused.
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; })) {
    throw UploadRefused("the file name holds a control character");
  }
}

std::string RandomPrefix() {
  // One generator per thread, so concurrent uploads never share its state.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char text[32];
  std::snprintf(text, sizeof(text), "u%016llx_", static_cast<unsigned long long>(random()));
  return text;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(size_t(written));
  }
  return true;
}

}  // namespace

std::string StoreUpload(const std::string& folder, const std::string& name, std::string_view content) {
  RequireSafeName(name);
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string path = base + RandomPrefix() + name;
    // O_EXCL never opens an existing file, and O_NOFOLLOW refuses a link at the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    // A name that is already taken only costs another prefix.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw std::runtime_error("the upload cannot be stored: " + std::string(std::strerror(errno)));
    const bool written = WriteAll(fd, content);
    // Close is checked as well, and the file is removed if either the write or the close failed.
    const bool closed = ::close(fd) == 0;
    if (written && closed) return path;
    ::unlink(path.c_str());
    throw std::runtime_error("the upload could not be written whole");
  }
  throw std::runtime_error("the upload found no free name");
}

}  // namespace sorrel::host
