// streamed_expansion: expanding a stored zlib stream in pieces, for contents too large to
// hold whole: the stored value is read a piece at a time from its BlobSource and expanded
// with a streaming inflate into output pieces of a fixed size, handed on one by one.
// Memory: one input and one output piece, whatever the stream's length.
//
// ISA-L's inflate expands first (isal_expansion.h: about three times faster); where it does
// not end cleanly, zlib's expands the stream again from the start, hands on only what comes
// after the pieces already handed on, and gives the verdict. So every stream zlib reads is
// read, and every failure carries zlib's text.
//
// The rules are those of the whole-buffer expansion (ExpandToBuffer): an empty value expands
// to nothing; a bad header, bad data, a wrong checksum or a stream cut short fail with
// ZlibError and zlib's short text ("incorrect header check", "invalid distance too far back",
// "incorrect data check", "buffer error", ...); more than max_size bytes of output fail with
// the limit's text; bytes after the end of the stream are counted, not read as content.
// Thread-safe: every call owns its zlib state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "db/blob_source.h"

namespace sorrel {

// Takes the next output piece (never empty). Answers false to stop the expansion early (the
// consumer has failed); then ExpandInPieces returns at once.
using ExpandedPieceSink = std::function<bool(std::string piece)>;

struct StreamedExpansion {
  uint64_t size = 0;           // bytes handed on
  uint64_t trailing_bytes = 0;  // bytes of the value after the end of the stream
  bool stopped = false;         // the sink answered false
};

// Expands the zlib stream at the start of source into pieces of piece_size bytes (the last
// may be shorter). Throws ZlibError as described above; what source.Read throws goes on.
StreamedExpansion ExpandInPieces(db::BlobSource& source, size_t max_size, size_t piece_size,
                                 const ExpandedPieceSink& sink);

// The same with zlib's inflate alone, handing on only what comes after the first skip bytes
// of the output (the piece that straddles them is cut there); size and the limit count the
// whole output. ExpandInPieces goes on with it where ISA-L stopped.
StreamedExpansion ExpandWithZlib(db::BlobSource& source, size_t max_size, size_t piece_size,
                                 const ExpandedPieceSink& sink, uint64_t skip = 0);

}  // namespace sorrel
