/*
 * Writes through the descriptor from CreateUniqueFile, counting bytes in size_; FinishWriting
 * closes it and reopens the file for shared reading. Read keeps the descriptor's position, so
 * reads that follow on one another need no seek.
 */
#include "codecs/work_file.h"

#include <unistd.h>

#include <cerrno>

#include "frame/file_system.h"

namespace sorrel {

WorkFile::WorkFile(const std::string& beside) : fd_(CreateUniqueFile(beside, path_)) {}

WorkFile::~WorkFile() {
  fd_ = UniqueFd();  // closed before it is removed (Windows removes no open file)
  RemoveFile(path_);
}

void WorkFile::Append(std::string_view bytes) {
  WriteAll(fd_.get(), path_, bytes);
  size_ += bytes.size();
}

void WorkFile::FinishWriting() {
  if (::close(fd_.release()) != 0) ThrowFileError("Cannot write file", path_, errno);
  fd_ = OpenForSharedReading(path_);
  position_ = 0;
}

size_t WorkFile::Read(uint64_t offset, char* buffer, size_t capacity) {
  if (offset >= size_) return 0;
  if (offset != position_) {
    SeekTo(fd_.get(), path_, offset);
    position_ = offset;
  }
  // Each read is capped at size_, so no bytes past the written length are ever returned.
  const size_t got = ReadSome(fd_.get(), path_, buffer, static_cast<size_t>(std::min<uint64_t>(capacity, size_ - offset)));
  position_ += got;
  return got;
}

}  // namespace sorrel
