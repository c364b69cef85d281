/*
 * Writes bytes to a unique temp file beside path, retrying interrupted and partial writes, then
 * closes it and renames it over path; any failure removes the temp file and throws with the saved
 * errno.
 */
#include "codecs/atomic_file.h"

#include <unistd.h>

#include <cerrno>

#include "codecs/posix_file.h"
#include "frame/file_system.h"

namespace sorrel {

std::string CreateSiblingTempFile(const std::string& path) {
  std::string name;
  CreateUniqueFile(path, name);
  return name;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string temp;
  UniqueFd fd = CreateUniqueFile(path, temp);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd.get(), bytes.data() + done, TransferSize(bytes.size() - done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      // errno is saved first, since RemoveFile could change it before the error is thrown.
      const int error = errno;
      RemoveFile(temp);
      ThrowFileError("Cannot write file", path, error);
    }
    done += static_cast<size_t>(put);
  }
  if (::close(fd.release()) != 0 || !RenameReplacing(temp, path)) {
    const int error = errno;
    RemoveFile(temp);
    ThrowFileError("Cannot write file", path, error);
  }
}

}  // namespace sorrel
