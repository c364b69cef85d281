// parallel_compression: one standard zlib stream of contents too large to hold whole,
// compressed in pieces on two cores.
//
// The input is cut into pieces of a fixed size. Two pieces at a time are compressed side by
// side with libdeflate at the default level (several times faster than zlib's deflate), each
// a run of raw deflate blocks; every piece but the last has its final block unmarked and ends
// byte-aligned with an empty stored block, as zlib's sync flush ends one. The pieces, written
// in order between the zlib header (0x78 0x9C, the default level) and one Adler-32 of the
// whole input (the pieces' checksums combined), are one zlib stream that every zlib reads.
// libdeflate cannot be primed with the 32 KiB before a piece, so matches do not reach back
// across a cut: with pieces of 1 MiB that costs well under 1 % of the stored size, which
// stays within 1 % of zlib's level 6 (and usually below it).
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
// of at least 1. Throws ZlibError when the coders fail (out of memory); what read or write
// throws goes on. Either way the second thread has ended.
CompressedSizes CompressInPieces(const InputReader& read, const StreamWriter& write,
                                 size_t piece_size);

}  // namespace sorrel
