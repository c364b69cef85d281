// Test JPEG files, written by libjpeg in the test itself: a photo-like picture in colour,
// grey or CMYK, baseline or progressive, and the facts a test checks of a written JPEG.
#pragma once

#include <string>

#include "codecs/raster.h"

namespace sorrel::testing {

enum class JpegKind { kColour, kGrey, kCmyk, kProgressive };

// A width x height photo-like picture (refdb::DemoPhotoRaster) of kind, quality 90. Same
// bytes for the same arguments.
std::string PhotoJpeg(int width, int height, JpegKind kind = JpegKind::kColour);

// Picture of one colour (RGB), written as colour JPEG of quality 100.
std::string PlainJpeg(int width, int height, int red, int green, int blue);

struct JpegFacts {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
};
// Throws std::runtime_error when libjpeg cannot read the header.
JpegFacts ReadJpegFacts(const std::string& jpeg);

// Peak signal-to-noise ratio of two rasters of the same size, in dB (99 when equal).
double Psnr(const Raster& a, const Raster& b);

}  // namespace sorrel::testing
