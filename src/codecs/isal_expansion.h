// isal_expansion: the fast first pass of the streamed expansion (streamed_expansion.h).
//
// zlib's inflate is the slower half of a large GetDoc: it takes about as long as the MD5 of
// the written file, which runs beside it. ISA-L's inflate (igzip) reads the same streams in
// about a third of the time, so the streamed expansion tries it first where the platform has
// it, and goes on with zlib only where it does not end cleanly. zlib stays the judge of
// every stream it is given: its verdicts and error texts are the ones reported.
// Thread-safe: every call owns its state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "codecs/streamed_expansion.h"
#include "db/blob_source.h"

namespace sorrel {

// Expands the zlib stream at the start of source into pieces of piece_size bytes, as
// ExpandInPieces does, with ISA-L. Answers the result when the stream expanded cleanly to its
// end (Adler-32 checked) or the sink stopped it. Otherwise answers nothing: the stream did
// not end cleanly (bad header, bad data, a wrong checksum, cut short, a dictionary needed),
// its output would outgrow max_size, or this platform has no ISA-L; *handed then holds the
// bytes already handed on (whole pieces, as any inflate expands them up to the point where
// it stops) and the caller goes on with zlib from there. Never throws for the stream's
// content; what source.Read throws goes on. REQUIRES: source is not empty.
std::optional<StreamedExpansion> ExpandWithIsal(db::BlobSource& source, size_t max_size, size_t piece_size,
                                                const ExpandedPieceSink& sink, uint64_t* handed);

}  // namespace sorrel
