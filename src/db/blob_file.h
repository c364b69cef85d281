// BlobFile: a large value in a file of its own, for a value that must wait somewhere other
// than memory: the compressed form of a file being checked in (until the database stores
// it), or a stored value a driver could only hand over in one go (until it is expanded).
// Written once from start to end, then read in pieces as a BlobSource. The file lives in the
// folder given, under a unique name, and is removed when the object goes (a killed process
// leaves it behind: its name ends in ".part-" and a random number).
// One thread at a time.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "db/blob_source.h"

namespace sorrel::db {

class BlobFile : public BlobSource {
 public:
  // Creates the empty file in folder, named after name_hint. Throws Error when it cannot.
  BlobFile(const std::filesystem::path& folder, const std::string& name_hint);
  ~BlobFile() override;
  BlobFile(const BlobFile&) = delete;
  BlobFile& operator=(const BlobFile&) = delete;

  // Appends bytes. REQUIRES: FinishWriting not called yet. Throws Error.
  void Append(std::string_view bytes);
  // Ends the writing; from now on the file is read. Throws Error.
  void FinishWriting();

  uint64_t size() const override { return size_; }
  // Throws Error when the file cannot be read.
  size_t Read(uint64_t offset, char* buffer, size_t capacity) override;

  const std::filesystem::path& path() const { return path_; }

 private:
  [[noreturn]] void Fail(const char* what) const;

  std::filesystem::path path_;
  std::fstream file_;
  uint64_t size_ = 0;
};

}  // namespace sorrel::db
