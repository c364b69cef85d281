// sorrel-thumb IN.jpg HEIGHT OUT.jpg [OUT.ppm]: a thumbnail as GetThumbnail makes it
// (TztImages: LoadFromFile, ResampleByHeight, SaveToFile), for timing against other
// thumbnailers as whole processes. OUT.ppm gets the resampled pixels before JPEG encoding,
// for measuring the resampler's own quality.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "codecs/posix_file.h"
#include "codecs/zt_image.h"

namespace {

void WritePpm(const sorrel::Raster& raster, const std::string& path) {
  std::string out = (raster.channels == 1 ? "P5\n" : "P6\n") + std::to_string(raster.width) + " " +
                    std::to_string(raster.height) + "\n255\n";
  out.append(reinterpret_cast<const char*>(raster.pixels.data()), raster.pixels.size());
  sorrel::WriteWholeFile(path, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: sorrel-thumb IN.jpg HEIGHT OUT.jpg [OUT.ppm]\n");
    return 2;
  }
  try {
    sorrel::TztImages image;
    if (!image.LoadFromFile(argv[1])) {
      std::fprintf(stderr, "no such file: %s\n", argv[1]);
      return 1;
    }
    image.ResampleByHeight(std::atoi(argv[2]));
    image.SaveToFile(argv[3]);
    if (argc == 5) WritePpm(image.Dest(), argv[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
