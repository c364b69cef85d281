// jpeg_codec: JPEG pictures in memory to rasters and back, on libjpeg-turbo.
//
// Decoding gives 8-bit RGB (3 channels) or grey (1 channel); CMYK and YCCK pictures are
// converted to RGB. The decoder can scale by 1/2, 1/4 or 1/8 in the DCT domain, which costs
// far less than decoding every pixel. Encoding writes baseline, sequential, colour JPEG.
// Every call owns its codec state: thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codecs/raster.h"
#include "frame/error.h"

namespace sorrel {

// The codec's message: libjpeg's own text ("Not a JPEG file: starts with 0x89 0x50",
// "Premature end of JPEG file", ...) or the refusal of a picture too large to decode.
class JpegError : public Error {
 public:
  explicit JpegError(const std::string& message) : Error(message) {}
};

// Largest picture decoded, in pixels: a header claiming more is refused before any pixel
// memory is taken (a 60000 x 60000 header would ask for 10 GiB).
inline constexpr long long kMaxJpegPixels = 120'000'000;

struct JpegSize {
  int width = 0;
  int height = 0;
};

// The size the header declares. Throws JpegError for what is not a JPEG picture, a damaged
// header, and a picture above kMaxJpegPixels.
JpegSize ReadJpegSize(std::string_view jpeg);

// Decodes a picture row by row, top to bottom, at 1/denominator of its size (1, 2, 4 or 8;
// each side rounded up), so that a caller that shrinks it further needs only a few rows in
// memory. Every call throws JpegError as ReadJpegSize does, and for data that is damaged or
// cut short (a picture partly grey is no picture). The bytes must outlive the decoder.
class JpegRowDecoder {
 public:
  JpegRowDecoder(std::string_view jpeg, int denominator);
  ~JpegRowDecoder();
  JpegRowDecoder(const JpegRowDecoder&) = delete;
  JpegRowDecoder& operator=(const JpegRowDecoder&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int channels() const { return channels_; }
  // Writes the next row (width() * channels() bytes). REQUIRES: fewer than height() read.
  void ReadRow(uint8_t* row);

 private:
  struct State;
  std::unique_ptr<State> state_;
  int width_ = 0;
  int height_ = 0;
  int channels_ = 0;
};

// The whole picture decoded at 1/denominator of its size, as JpegRowDecoder reads it.
Raster DecodeJpeg(std::string_view jpeg, int denominator);

// The raster as a baseline JPEG of that quality, always in colour (grey is written as RGB).
// REQUIRES: a raster with pixels, 1 or 3 channels.
std::string EncodeJpeg(const Raster& raster, int quality);

}  // namespace sorrel
