// large_value: where a value counts as large, and the size of the pieces it moves in.
//
// Below the threshold a document's contents move whole (one buffer for the file, one for its
// stored form): the fastest way for the many small documents. From the threshold on they move
// in pieces of LargeValuePieceSize() bytes, so that memory stays the same whatever a
// document's size: blobs are read and written in pieces, expanded and compressed as streams.
// The threshold bounds what the whole path may hold: a file and its stored form of about
// 16 MiB each.
// Thread-safe: the sizes are process-wide atomics.
#pragma once

#include <cstddef>

namespace sorrel::db {

inline constexpr size_t kDefaultLargeValueThreshold = size_t{16} << 20;
inline constexpr size_t kDefaultLargeValuePieceSize = size_t{1} << 20;

size_t LargeValueThreshold();
size_t LargeValuePieceSize();

// Sets both sizes for the whole process: tests make them small so that the piece-wise paths
// run on small fixtures, and benches compare both paths in one run. piece_size is at least
// 64 KiB (smaller values are raised to it: tiny pieces only cost time and stored size). Not
// meant to change while documents move.
void SetLargeValueSizes(size_t threshold, size_t piece_size);

}  // namespace sorrel::db
