// lanczos_resampler: shrinks a raster with a separable Lanczos-3 filter (sinc windowed by
// sinc, three lobes) over the whole picture.
//
// Pixel centres are aligned: the centre of destination pixel i lies at source coordinate
// (i + 0.5) * scale - 0.5, where scale is the source extent over the destination size, and
// when shrinking the filter is widened by scale, so that every source pixel contributes. At
// the edges the filter is cut to the pixels that exist and its weights are normalised again
// (no pixel is invented by mirroring or repeating). Pure function; thread-safe.
#pragma once

#include <cstdint>
#include <functional>

#include "codecs/raster.h"

namespace sorrel {

// The extent of the source in its own pixel units. Usually its width and height; a raster
// that the JPEG decoder shrank by 1/d covers source_width / d of them exactly, though its
// last column may be a rounded-up part of a pixel.
struct SourceExtent {
  double width = 0;
  double height = 0;
};

// Writes the next source row, top to bottom, into the buffer (width * channels bytes).
using RowReader = std::function<void(uint8_t* row)>;

struct SourceShape {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 or 3
  SourceExtent extent;
};

// The source, read row by row, resampled to dest_width x dest_height pixels with the same
// channels. Only the rows under the filter are kept: a few dozen rows, not the picture.
// REQUIRES: a source of at least one pixel, destination sizes of at least 1, extent > 0.
Raster ResampleLanczos3(const SourceShape& source, const RowReader& next_row, int dest_width,
                        int dest_height);

// The same from a raster in memory.
Raster ResampleLanczos3(const Raster& source, const SourceExtent& extent, int dest_width,
                        int dest_height);

}  // namespace sorrel
