// TztImages: shrinks a JPEG picture on disk to a given height, keeping its proportions, and
// writes it as JPEG (quality 90, baseline, colour). The thumbnail service uses it in one
// sequence: LoadFromFile, then (when that returned true) ResampleByHeight and SaveToFile.
//
// A thumbnail of a large photo does not decode every pixel: LoadFromFile reads the file and
// its header only, and ResampleByHeight lets the JPEG decoder shrink by 1/2, 1/4 or 1/8 in
// the DCT domain while at least about twice the target height remains, then shrinks the
// rest with our Lanczos-3 filter (lanczos_resampler.h) to the exact size. So damaged pixel
// data shows in ResampleByHeight (or SaveToFile), not in LoadFromFile.
//
// Decided where the picture's old contract left it open: SaveToFile without a resampled
// picture (the height asked for was not below the picture's, was 0 or less, or no
// resampling was asked) writes the whole picture at its own size, encoded as any result.
// The page shows that file as the thumbnail, so it is always a valid JPEG of the picture.
//
// One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "codecs/raster.h"

namespace sorrel {

inline constexpr int kThumbnailQuality = 90;

class TztImages {
 public:
  // False when no file exists under the name; nothing changes then. Otherwise reads the
  // file and its header and sets the source size. Throws JpegError when the file is not a
  // JPEG picture, its header is damaged or it declares more than kMaxJpegPixels pixels;
  // Error when it cannot be read.
  bool LoadFromFile(const std::string& file);

  // True when a resampled picture was made: new_height is above 0 and below the source
  // height. Its width is new_height * width / height, truncated (1000 x 750 to 80 high
  // gives 106 x 80), and at least 1. Throws JpegError when the pixel data is damaged or cut
  // short. Without a loaded picture: false.
  bool ResampleByHeight(int32_t new_height);

  // Writes the resampled picture, or the whole loaded one (see above), to the file: a new
  // file renamed over the name, so that readers never see half a picture and a symbolic
  // link there is replaced, not followed. Throws Error when nothing was loaded or the file
  // cannot be written, JpegError for damaged pixel data; the file keeps what it held then.
  void SaveToFile(const std::string& file);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t DestWidth() const { return FDestWidth; }
  int32_t DestHeight() const { return FDestHeight; }
  // The resampled pixels before JPEG encoding; empty before ResampleByHeight succeeded.
  const Raster& Dest() const { return FDest; }

 private:
  std::string FJpeg;  // the loaded file's bytes
  Raster FDest;
  int32_t FHeight = 0;
  int32_t FWidth = 0;
  int32_t FDestHeight = 0;
  int32_t FDestWidth = 0;
};

// The DCT scale denominator (1, 2, 4 or 8) for decoding a picture source_height pixels high
// that is shrunk to dest_height: the largest that leaves at least about twice dest_height.
int JpegShrinkFor(int32_t source_height, int32_t dest_height);

}  // namespace sorrel
