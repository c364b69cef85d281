/*
 * Writes test JPEGs in memory with libjpeg and reads back their header facts and picture quality.
 * Compress is the one writer. PhotoJpeg chooses the demo raster, the colour space and the
 * progression for each kind, while PlainJpeg fills a raster with one colour. ReadJpegFacts decodes
 * only the header, and Psnr compares two rasters byte by byte.
 */
#include "support/test_jpeg.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "refdb/demo_contents.h"

namespace sorrel::testing {
namespace {

// jpeg_mem_dest allocates and grows the output buffer; its bytes are copied into the string and
// the buffer is then freed with free. Errors use jpeg_std_error, whose default handler exits the
// process instead of throwing.
std::string Compress(const Raster& raster, J_COLOR_SPACE space, int quality, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(raster.width);
  info.image_height = static_cast<JDIMENSION>(raster.height);
  info.input_components = raster.channels;
  info.in_color_space = space;
  // jpeg_set_defaults takes its defaults from in_color_space, so it must come after that field is
  // set; quality and progression then override the defaults.
  jpeg_set_defaults(&info);
  // TRUE limits the quantisation tables to baseline-compatible values.
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // One scanline goes in per call, and libjpeg's row type is non-const, so the raster's row is
  // cast.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {const_cast<uint8_t*>(raster.row(static_cast<int>(info.next_scanline)))};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

// Adobe's CMYK as Photoshop writes it: the inks inverted (255 is no ink).
Raster InvertedCmykOf(const Raster& rgb) {
  Raster cmyk = MakeRaster(rgb.width, rgb.height, 4);
  // The pixel count is computed in size_t, so width times height is not limited to int.
  for (size_t i = 0; i < static_cast<size_t>(rgb.width) * rgb.height; ++i) {
    const uint8_t* in = rgb.pixels.data() + 3 * i;
    uint8_t* out = cmyk.pixels.data() + 4 * i;
    out[0] = in[0];  // 255 - cyan ink, with no black: the red itself
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 255;    // no black ink
  }
  return cmyk;
}

}  // namespace

std::string PhotoJpeg(int width, int height, JpegKind kind) {
  switch (kind) {
    case JpegKind::kGrey:
      return Compress(refdb::DemoPhotoRaster(width, height, 1), JCS_GRAYSCALE, 90, false);
    case JpegKind::kCmyk:
      return Compress(InvertedCmykOf(refdb::DemoPhotoRaster(width, height, 3)), JCS_CMYK, 90, false);
    case JpegKind::kProgressive:
      return Compress(refdb::DemoPhotoRaster(width, height, 3), JCS_RGB, 90, true);
    // kColour leaves the switch and falls through to the return below, as any value the cases do
    // not name would.
    case JpegKind::kColour:
      break;
  }
  return Compress(refdb::DemoPhotoRaster(width, height, 3), JCS_RGB, 90, false);
}

std::string PlainJpeg(int width, int height, int red, int green, int blue) {
  Raster raster = MakeRaster(width, height, 3);
  // The loop steps three bytes per pixel; the colour values are cast to uint8_t, so values outside
  // 0 to 255 wrap.
  for (size_t i = 0; i < raster.pixels.size(); i += 3) {
    raster.pixels[i] = static_cast<uint8_t>(red);
    raster.pixels[i + 1] = static_cast<uint8_t>(green);
    raster.pixels[i + 2] = static_cast<uint8_t>(blue);
  }
  return Compress(raster, JCS_RGB, 100, false);
}

JpegFacts ReadJpegFacts(const std::string& jpeg) {
  // The FF D8 start-of-image marker is checked first, so plainly non-JPEG data throws here before
  // libjpeg's error handler is ever reached.
  if (jpeg.size() < 4 || static_cast<uint8_t>(jpeg[0]) != 0xFF || static_cast<uint8_t>(jpeg[1]) != 0xD8) {
    throw std::runtime_error("not a JPEG file");
  }
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  // jpeg_read_header fills the size, the component count and progressive_mode without decoding any
  // pixels.
  jpeg_read_header(&info, TRUE);
  const JpegFacts facts{static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                        info.num_components, info.progressive_mode != 0};
  jpeg_destroy_decompress(&info);
  return facts;
}

double Psnr(const Raster& a, const Raster& b) {
  // Only the byte counts are compared, and empty rasters throw as well.
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) throw std::runtime_error("sizes differ");
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  // Identical rasters would divide by zero, so they get 99.
  if (sum == 0) return 99;
  // The result is 10·log10(255²·n / sum of squared differences); e.g. if every byte is off by 1,
  // the mean squared error is 1 and the result is about 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.pixels.size()) / sum);
}

}  // namespace sorrel::testing
