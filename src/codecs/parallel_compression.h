// parallel_compression: one standard zlib stream of contents too large to hold whole,
// compressed in pieces on two cores.
//
// The input is cut into pieces of a fixed size. Two pieces at a time are compressed side by
// side, each a run of raw deflate blocks primed with the 32 KiB of input before it (so that
// matches reach back across the cut, as in one stream) and ended byte-aligned with a sync
// flush, the last one ended as the final block. The pieces' deflate data, written in order
// between the zlib header (0x78 0x9C, the default level) and one Adler-32 of the whole input
// (the pieces' checksums combined), is one zlib stream that every zlib reads, stored no
// larger than zlib's level 6 but for a few bytes a piece.
// Memory: three input pieces and two compressed pieces, whatever the input's length.
// Thread-safe: every call owns its state; its second thread ends before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace sorrel {

// Fills buffer with up to capacity bytes of input; fewer only at the end, 0 once it is over.
using InputReader = std::function<size_t(char* buffer, size_t capacity)>;
// Takes the next bytes of the stream, in order.
using StreamWriter = std::function<void(std::string_view bytes)>;

struct CompressedSizes {
  uint64_t input = 0;   // bytes read
  uint64_t stored = 0;  // bytes of the zlib stream written
};

// Compresses all that read gives into one zlib stream handed to write. REQUIRES: piece_size
// of at least 64 KiB. Throws ZlibError when zlib fails (out of memory); what read or write
// throws goes on. Either way the second thread has ended.
CompressedSizes CompressInPieces(const InputReader& read, const StreamWriter& write,
                                 size_t piece_size);

}  // namespace sorrel
