// The thumbnail path on hostile JPEG data: the header check, the row decoder at the scale
// the thumbnail would use, the Lanczos step and the encoder. Whatever the bytes, the result
// is a JpegError or a picture of exactly the size asked for that encodes and decodes again.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/jpeg_codec.h"
#include "codecs/lanczos_resampler.h"
#include "codecs/zt_image.h"
#include "fuzz_check.h"

using sorrel::fuzz::FuzzCheck;

namespace {

// Larger pictures are refused by the codec long before memory runs out; the fuzzer keeps to
// sizes it can decode thousands of times a second.
constexpr long long kFuzzPixels = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int height_share = data[0] % 8 + 2;  // the thumbnail is 1/2 to 1/9 of the height
  const std::string_view jpeg(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const sorrel::JpegSize size_read = sorrel::ReadJpegSize(jpeg);
    if (static_cast<long long>(size_read.width) * size_read.height > kFuzzPixels) return 0;
    const int dest_height = std::max(1, size_read.height / height_share);
    const int dest_width = std::max(1, size_read.width / height_share);
    const int denominator = sorrel::JpegShrinkFor(size_read.height, dest_height);
    sorrel::JpegRowDecoder decoder(jpeg, denominator);
    FuzzCheck(decoder.height() == (size_read.height + denominator - 1) / denominator, "scaled height");
    const sorrel::SourceShape source{decoder.width(), decoder.height(), decoder.channels(),
                                     {double(size_read.width) / denominator,
                                      double(size_read.height) / denominator}};
    const sorrel::Raster thumb = sorrel::ResampleLanczos3(
        source, [&decoder](uint8_t* row) { decoder.ReadRow(row); }, dest_width, dest_height);
    FuzzCheck(thumb.width == dest_width && thumb.height == dest_height, "the size asked for");
    const sorrel::JpegSize again = sorrel::ReadJpegSize(sorrel::EncodeJpeg(thumb, 90));
    FuzzCheck(again.width == dest_width && again.height == dest_height, "encodes and reads back");
  } catch (const sorrel::JpegError&) {
  }
  return 0;
}
