#include "frame/large_buffer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstdint>
#include <new>

namespace sorrel {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Below this the allocation is too small to hold even one aligned huge page worth having.
constexpr size_t kWorthHugePages = size_t{4} << 20;

// Advises the whole huge pages inside [data, data + size); an advice that the kernel does
// not take (no THP support) changes nothing.
void AdviseHugePages(char* data, size_t size) {
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
#ifdef __linux__
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)begin, (void)end;  // other systems have no transparent huge pages to ask for
#endif
}

}  // namespace

void ReserveLargeBuffer(std::string& bytes, size_t capacity) {
  if (capacity <= bytes.capacity()) return;
  bytes.reserve(capacity);
  if (capacity >= kWorthHugePages) AdviseHugePages(bytes.data(), bytes.capacity());
}

void ResizeLargeBuffer(std::string& bytes, size_t size) {
  ReserveLargeBuffer(bytes, size);
  bytes.resize(size);
}

void LargeBuffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  // realloc of a block this size moves its pages (mremap) rather than copying them.
  void* grown = std::realloc(data_.get(), capacity);
  if (grown == nullptr) throw std::bad_alloc();
  data_.release();
  data_.reset(static_cast<char*>(grown));
  capacity_ = capacity;
  if (capacity >= kWorthHugePages) AdviseHugePages(data_.get(), capacity_);
}

void LargeBuffer::Release() {
  data_.reset();
  size_ = 0;
  capacity_ = 0;
}

}  // namespace sorrel
