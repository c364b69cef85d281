// large_buffer: sizing the whole-file buffers of the codecs (files, stored values).
//
// Such buffers are tens of megabytes that are touched once from end to end. With 4 KiB
// pages every page costs a fault, and on virtual machines that cost exceeds the inflate
// itself; buffers of a few megabytes and more therefore ask the kernel for transparent
// huge pages before they are first touched. Thread-safe: works on the caller's buffer only.
#pragma once

#include <cstddef>
#include <string>

namespace sorrel {

// Makes room for capacity bytes without touching them: a large reservation costs address
// space only, and its pages become memory as they are written. Advises huge pages.
void ReserveLargeBuffer(std::string& bytes, size_t capacity);

// Resizes bytes to size (new bytes are zero). A large buffer that has to grow is first
// reserved and advised to use huge pages.
void ResizeLargeBuffer(std::string& bytes, size_t size);

}  // namespace sorrel
