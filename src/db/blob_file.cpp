/*
 * Keeps a blob in a temporary file behind one fstream that is opened for both writing and reading.
 * Append counts bytes into size_, and Read clamps every request by size_. The destructor closes
 * the stream and removes the file.
 */
#include "db/blob_file.h"

#include <algorithm>
#include <random>

#include "frame/error.h"

namespace sorrel::db {
namespace {

std::filesystem::path UniqueName(const std::filesystem::path& folder, const std::string& name_hint) {
  std::random_device random;
  // Shifts one draw by 32 bits and XORs it with a second, so that two blobs in one folder are
  // unlikely to share a name.
  const uint64_t number = (static_cast<uint64_t>(random()) << 32) ^ random();
  return folder / (name_hint + ".part-" + std::to_string(number));
}

}  // namespace

BlobFile::BlobFile(const std::filesystem::path& folder, const std::string& name_hint)
    : path_(UniqueName(folder, name_hint)) {
  // With in|out, trunc is what lets the open create a missing file; an existing one is emptied.
  file_.open(path_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!file_) Fail("Cannot create file");
}

BlobFile::~BlobFile() {
  file_.close();
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing, even when the file is already
  // gone.
  std::filesystem::remove(path_, ignored);
}

void BlobFile::Fail(const char* what) const {
  throw Error(std::string(what) + " " + path_.string());
}

void BlobFile::Append(std::string_view bytes) {
  file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file_) Fail("Cannot write file");
  size_ += bytes.size();
}

void BlobFile::FinishWriting() {
  file_.flush();
  if (!file_) Fail("Cannot write file");
}

size_t BlobFile::Read(uint64_t offset, char* buffer, size_t capacity) {
  if (offset >= size_) return 0;
  // With a size of 10, offset 8 and capacity 100, 2 bytes are read.
  const auto count = static_cast<std::streamsize>(std::min<uint64_t>(capacity, size_ - offset));
  file_.seekg(static_cast<std::streamoff>(offset));
  file_.read(buffer, count);
  if (file_.gcount() != count) {
    // Clears the failed state so that a later seekg and read are not refused by a stream left
    // failed.
    file_.clear();
    Fail("Cannot read file");
  }
  return static_cast<size_t>(count);
}

}  // namespace sorrel::db
