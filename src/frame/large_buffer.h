// large_buffer: whole-file buffers (files, stored values read from the database, expanded
// contents).
//
// Such buffers are tens of megabytes that are touched once from end to end. With 4 KiB
// pages every page costs a fault, and on virtual machines that cost exceeds the inflate
// itself; buffers of a few megabytes and more therefore ask the kernel for transparent
// huge pages before they are first touched. Thread-safe: works on the caller's buffer only.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace sorrel {

// Makes room for capacity bytes without touching them: a large reservation costs address
// space only, and its pages become memory as they are written. Advises huge pages.
void ReserveLargeBuffer(std::string& bytes, size_t capacity);

// Resizes bytes to size (new bytes are zero). A large buffer that has to grow is first
// reserved and advised to use huge pages.
void ResizeLargeBuffer(std::string& bytes, size_t size);

// A byte buffer whose room is never initialised: unlike std::string, making room for n
// bytes does not write n zeros, so the pages of a generous first guess that the output
// never reaches cost no memory. Growing keeps the content (large blocks are remapped by the
// allocator, not copied). Move-only.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Room for capacity bytes, size 0. Throws std::bad_alloc.
  explicit LargeBuffer(size_t capacity) { Reserve(capacity); }

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_.get(), size_}; }

  // Makes room for at least capacity bytes, keeping the content. Throws std::bad_alloc.
  void Reserve(size_t capacity);
  // Sets the size. REQUIRES: size <= capacity(); bytes beyond what was written are
  // unspecified.
  void SetSize(size_t size) { size_ = size; }
  // Gives the memory back; the buffer is empty afterwards.
  void Release();

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace sorrel
