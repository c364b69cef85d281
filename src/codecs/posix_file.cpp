#include "codecs/posix_file.h"

#include <unistd.h>  // read, write and close; MinGW's maps them to the C runtime

#include <cerrno>
#include <cstring>

#include "frame/large_buffer.h"

namespace sorrel {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

namespace {

// An observed piece is small enough to stay in the core's cache between being observed
// (hashed) and being copied out by write().
constexpr size_t kObservedPiece = size_t{256} << 10;

// Writes all of bytes to fd, showing each piece to on_piece (when given) before it goes.
void WritePieces(int fd, const std::string& path, std::string_view bytes,
                 const WrittenPieceObserver& on_piece) {
  const size_t piece = on_piece ? kObservedPiece : bytes.size();
  for (size_t start = 0; start < bytes.size(); start += piece) {
    const std::string_view part = bytes.substr(start, piece);
    if (on_piece) on_piece(part);
    WriteAll(fd, path, part);
  }
}

}  // namespace

void WriteAll(int fd, const std::string& path, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, TransferSize(bytes.size() - done));
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot write file", path, errno);
    }
    done += static_cast<size_t>(put);
  }
}

size_t ReadSome(int fd, const std::string& path, char* buffer, size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, TransferSize(capacity));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) ThrowFileError("Cannot read file", path, errno);
  }
}

FileTooLargeError FileTooLarge(uint64_t size, size_t max_size, const std::string& path) {
  return FileTooLargeError("File too large (" + std::to_string(size) + " bytes, at most " +
                           std::to_string(max_size) + "): " + path);
}

void ThrowFileError(const char* what, const std::string& path, int error) {
  throw Error(std::string(what) + " " + path + ": " + std::strerror(error));
}

std::string ReadWholeFile(const std::string& path, size_t max_size) {
  UniqueFd fd = OpenForSharedReading(path);
  const uint64_t size = SizeOfOpenFile(fd, path);
  if (size > max_size) {
    throw FileTooLarge(size, max_size, path);
  }
  std::string bytes;
  ResizeLargeBuffer(bytes, static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, TransferSize(bytes.size() - done));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot read file", path, errno);
    }
    if (got == 0) break;  // the file shrank meanwhile: keep what is there
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

void WriteWholeFile(const std::string& path, std::string_view bytes,
                    const WrittenPieceObserver& on_piece) {
  UniqueFd fd = OpenReplacing(path);
  WritePieces(fd.get(), path, bytes, on_piece);
  if (::close(fd.release()) != 0) ThrowFileError("Cannot write file", path, errno);
}

}  // namespace sorrel
