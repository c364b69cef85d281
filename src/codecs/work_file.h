// WorkFile: a file beside another one for a large value in the making (the compressed form
// of a file being checked in), written once from start to end, then read in pieces as a
// BlobSource while the database stores it. The file is removed when the object goes.
// One thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "codecs/posix_file.h"
#include "db/blob_source.h"

namespace sorrel {

class WorkFile : public db::BlobSource {
 public:
  // Creates an empty work file beside path (same folder, a unique name). Throws Error.
  explicit WorkFile(const std::string& beside);
  ~WorkFile() override;
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Appends bytes. REQUIRES: FinishWriting not called yet. Throws Error.
  void Append(std::string_view bytes);
  // Ends the writing; from now on the file is read. Throws Error.
  void FinishWriting();

  uint64_t size() const override { return size_; }
  // REQUIRES: FinishWriting called. Throws Error when the file cannot be read.
  size_t Read(uint64_t offset, char* buffer, size_t capacity) override;

 private:
  std::string path_;
  UniqueFd fd_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;  // of the reading descriptor
};

}  // namespace sorrel
