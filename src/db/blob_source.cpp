/*
 * Reads a MemoryBlobSource by copying straight out of the viewed bytes.
 */
#include "db/blob_source.h"

#include <algorithm>
#include <cstring>

namespace sorrel::db {

size_t MemoryBlobSource::Read(uint64_t offset, char* buffer, size_t capacity) {
  if (offset >= bytes_.size()) return 0;
  // 5 bytes, offset 3, capacity 10 give 2.
  const size_t count = std::min<uint64_t>(capacity, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, count);
  return count;
}

}  // namespace sorrel::db
