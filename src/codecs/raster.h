// Raster: an 8-bit picture in memory, rows top to bottom without padding, the channels of a
// pixel side by side (1: grey, 3: red, green, blue). A plain value; not shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorrel {

struct Raster {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;

  bool empty() const { return pixels.empty(); }
  size_t row_bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
  const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * row_bytes(); }
  uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * row_bytes(); }
};

// A raster of that size, its pixels zero.
inline Raster MakeRaster(int width, int height, int channels) {
  Raster raster{width, height, channels, {}};
  raster.pixels.resize(raster.row_bytes() * static_cast<size_t>(height));
  return raster;
}

}  // namespace sorrel
