#include "codecs/isal_expansion.h"

namespace sorrel {

// The Windows build has no ISA-L: zlib expands every stream.
std::optional<StreamedExpansion> ExpandWithIsal(db::BlobSource&, size_t, size_t, const ExpandedPieceSink&,
                                                uint64_t* handed) {
  *handed = 0;
  return std::nullopt;
}

}  // namespace sorrel
