#include "codecs/zt_image.h"

#include <algorithm>

#include "codecs/atomic_file.h"
#include "codecs/jpeg_codec.h"
#include "codecs/lanczos_resampler.h"
#include "codecs/posix_file.h"
#include "frame/file_system.h"

namespace sorrel {
namespace {

// The DCT-scaled decoder is a good low-pass filter, but the Lanczos step needs room to make
// the exact size. A bit less than twice the target is enough: a 12-megapixel photo decoded
// to 750 rows for a height of 400 (1.875 times) scored a PSNR of 51 dB against Lanczos-3
// over the full picture, and lost nothing measurable after encoding at quality 90, while
// decoding a quarter of the pixels that 1/2 would.
constexpr double kMinLanczosShrink = 1.85;

// JPEG files above this are no picture that ends up as a thumbnail.
constexpr size_t kMaxJpegFileBytes = size_t{1} << 30;

// Rounds up, as the decoder sizes a scaled picture.
int32_t ScaledSize(int32_t size, int denominator) { return (size + denominator - 1) / denominator; }

}  // namespace

int JpegShrinkFor(int32_t source_height, int32_t dest_height) {
  for (int denominator : {8, 4, 2}) {
    if (ScaledSize(source_height, denominator) >= kMinLanczosShrink * dest_height) return denominator;
  }
  return 1;
}

bool TztImages::LoadFromFile(const std::string& file) {
  if (!FileExists(file)) return false;
  std::string bytes = ReadWholeFile(file, kMaxJpegFileBytes);
  const JpegSize size = ReadJpegSize(bytes);
  FJpeg = std::move(bytes);
  FDest = Raster();
  FWidth = size.width;
  FHeight = size.height;
  FDestWidth = FDestHeight = 0;
  return true;
}

bool TztImages::ResampleByHeight(int32_t new_height) {
  if (FJpeg.empty() || new_height <= 0 || new_height >= FHeight) return false;
  const auto width = static_cast<int32_t>(static_cast<double>(int64_t{new_height} * FWidth) / FHeight);
  const int32_t new_width = std::max(width, int32_t{1});
  const int denominator = JpegShrinkFor(FHeight, new_height);
  JpegRowDecoder decoder(FJpeg, denominator);
  const SourceShape source{decoder.width(), decoder.height(), decoder.channels(),
                           {static_cast<double>(FWidth) / denominator,
                            static_cast<double>(FHeight) / denominator}};
  FDest = ResampleLanczos3(
      source, [&decoder](uint8_t* row) { decoder.ReadRow(row); }, new_width, new_height);
  FDestWidth = new_width;
  FDestHeight = new_height;
  return true;
}

void TztImages::SaveToFile(const std::string& file) {
  if (FJpeg.empty()) throw Error("No picture loaded to save as " + file);
  const std::string jpeg = FDest.empty() ? EncodeJpeg(DecodeJpeg(FJpeg, 1), kThumbnailQuality)
                                         : EncodeJpeg(FDest, kThumbnailQuality);
  WriteFileAtomically(file, jpeg);
}

}  // namespace sorrel
