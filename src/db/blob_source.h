// BlobSource: a blob value too large to hold whole, read in pieces where it lies: a large
// stored value that a result hands out (read from the database as it is consumed), or a
// large value to store (read from a work file as the database takes it).
//
// Values of at least LargeValueThreshold() bytes move this way (see large_value.h); smaller
// ones stay whole in their Value, which is faster.
// Thread safety: one thread at a time; a source read from the database uses its connection,
// so it is read on the thread that owns the connection, while nothing else uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sorrel::db {

class BlobSource {
 public:
  virtual ~BlobSource() = default;

  // The value's length in bytes.
  virtual uint64_t size() const = 0;
  // Copies up to capacity bytes from offset on into buffer and answers how many: fewer only
  // at the end, 0 at or past it. Throws (DatabaseError, Error) when the value cannot be read;
  // a value read from the database that changed or went away since it was handed out fails
  // then, never reads as a mix of two values.
  virtual size_t Read(uint64_t offset, char* buffer, size_t capacity) = 0;
};

// A source over bytes held elsewhere (tests, and stored values that arrived whole but expand
// beyond the threshold). The bytes must outlive the source.
class MemoryBlobSource : public BlobSource {
 public:
  explicit MemoryBlobSource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  size_t Read(uint64_t offset, char* buffer, size_t capacity) override;

 private:
  std::string_view bytes_;
};

}  // namespace sorrel::db
