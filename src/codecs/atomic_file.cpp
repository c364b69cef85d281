#include "codecs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "codecs/posix_file.h"

namespace sorrel {
namespace {

// Creates the unique file and returns its open descriptor; `name` gets its path.
UniqueFd CreateUnique(const std::string& path, std::string& name) {
  std::vector<char> pattern(path.begin(), path.end());
  const std::string ending = ".part-XXXXXX";
  pattern.insert(pattern.end(), ending.begin(), ending.end());
  pattern.push_back('\0');
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd.valid()) ThrowFileError("Cannot create file", path, errno);
  ::fchmod(fd.get(), 0644);  // mkstemp makes 0600; the page's web server must read it
  name.assign(pattern.data());
  return fd;
}

}  // namespace

std::string CreateSiblingTempFile(const std::string& path) {
  std::string name;
  CreateUnique(path, name);
  return name;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string temp;
  UniqueFd fd = CreateUnique(path, temp);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      ThrowFileError("Cannot write file", path, error);
    }
    done += static_cast<size_t>(put);
  }
  if (::close(fd.release()) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowFileError("Cannot write file", path, error);
  }
}

}  // namespace sorrel
