// TztImages and its pieces: the JPEG codec, the Lanczos-3 resampler and the DCT-scaled
// decoding, on JPEG files that the tests write with libjpeg.
#include <gtest/gtest.h>

#include <filesystem>

#include "codecs/jpeg_codec.h"
#include "codecs/lanczos_resampler.h"
#include "codecs/zt_image.h"
#include "refdb/demo_contents.h"
#include "support/temp_dir.h"
#include "support/test_jpeg.h"

namespace sorrel::testing {
namespace {

class ZtImageTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  // The thumbnail sequence of the thumbnail service on a copy of the JPEG: the facts of
  // the file it leaves.
  JpegFacts Thumbnail(const std::string& jpeg, int32_t height, bool* resampled = nullptr) {
    const std::string path = Write("thumb.jpg", jpeg);
    TztImages image;
    EXPECT_TRUE(image.LoadFromFile(path));
    const bool made = image.ResampleByHeight(height);
    if (resampled) *resampled = made;
    image.SaveToFile(path);
    return ReadJpegFacts(ReadFileBytes(path));
  }

  TempDir dir_;
};

TEST_F(ZtImageTest, ResamplesByHeightKeepingProportionsAndWritesBaselineColour) {
  struct Case {
    int width, height;
    JpegKind kind;
    int32_t new_height;
    int dest_width;
  };
  const Case cases[] = {
      {1000, 750, JpegKind::kColour, 80, 106},      // width truncated, not rounded
      {750, 1000, JpegKind::kColour, 80, 60},
      {1000, 750, JpegKind::kGrey, 80, 106},        // grey is written in colour
      {1000, 750, JpegKind::kProgressive, 400, 533},
      {640, 480, JpegKind::kCmyk, 120, 160},
      {2000, 10, JpegKind::kColour, 3, 600},
      {10, 1000, JpegKind::kColour, 80, 1},         // never a picture without pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                 std::to_string(c.new_height));
    const std::string path = Write("in.jpg", PhotoJpeg(c.width, c.height, c.kind));
    TztImages image;
    ASSERT_TRUE(image.LoadFromFile(path));
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
    ASSERT_TRUE(image.ResampleByHeight(c.new_height));
    EXPECT_EQ(image.DestWidth(), c.dest_width);
    EXPECT_EQ(image.DestHeight(), c.new_height);
    image.SaveToFile(dir_.File("out.jpg"));
    const JpegFacts facts = ReadJpegFacts(ReadFileBytes(dir_.File("out.jpg")));
    EXPECT_EQ(facts.width, c.dest_width);
    EXPECT_EQ(facts.height, c.new_height);
    EXPECT_EQ(facts.components, 3);
    EXPECT_FALSE(facts.progressive);
  }
}

TEST_F(ZtImageTest, WithoutResamplingSaveWritesTheWholePictureAsAValidJpeg) {
  const std::string source = PhotoJpeg(120, 90, JpegKind::kProgressive);
  for (int32_t height : {90, 91, 5000, 0, -1}) {
    bool resampled = true;
    const JpegFacts facts = Thumbnail(source, height, &resampled);
    EXPECT_FALSE(resampled) << height;
    EXPECT_EQ(facts.width, 120) << height;
    EXPECT_EQ(facts.height, 90) << height;
    EXPECT_FALSE(facts.progressive) << height;
  }
}

TEST_F(ZtImageTest, MissingFileAndNothingLoaded) {
  TztImages image;
  EXPECT_FALSE(image.LoadFromFile(dir_.File("missing.jpg")));
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  EXPECT_FALSE(image.ResampleByHeight(80));
  EXPECT_EQ(image.DestWidth(), 0);
  EXPECT_EQ(image.DestHeight(), 0);
  EXPECT_THROW(image.SaveToFile(dir_.File("out.jpg")), Error);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.jpg")));
}

// What is not a whole JPEG picture fails with libjpeg's message, and the file that was to
// be written keeps its content.
TEST_F(ZtImageTest, DamagedInputFailsWithTheCodecsMessage) {
  const std::string photo = PhotoJpeg(400, 300);
  std::string huge = PlainJpeg(16, 16, 1, 2, 3);
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge.replace(sof + 5, 4, "\xEA\x60\xEA\x60");  // 60000 x 60000
  std::string marker_inside = photo;
  marker_inside.replace(photo.size() / 2, 2, "\xFF\xD9");
  struct Case {
    const char* what;
    std::string bytes;
    bool fails_on_load;
    const char* message;
  };
  const Case cases[] = {
      {"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true, "Not a JPEG file"},
      {"pdf", "%PDF-1.4\n1 0 obj\n", true, "Not a JPEG file"},
      {"empty", "", true, "Empty input file"},
      {"huge header", huge, true, "too large: 60000 x 60000"},
      {"header cut", photo.substr(0, 100), true, "Premature end of JPEG file"},
      {"data cut", photo.substr(0, photo.size() / 2), false, "Premature end of JPEG file"},
      {"marker inside the data", marker_inside, false, "Corrupt JPEG data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("in.jpg", c.bytes);
    const std::string out = Write("out.jpg", "old");
    TztImages image;
    try {
      ASSERT_TRUE(image.LoadFromFile(path));
      ASSERT_FALSE(c.fails_on_load);
      image.ResampleByHeight(80);
      image.SaveToFile(out);
      ADD_FAILURE() << "no error";
    } catch (const JpegError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFileBytes(out), "old");
    EXPECT_EQ(std::filesystem::directory_iterator(dir_.path())->path().filename().string().find(".part-"),
              std::string::npos);
  }
}

TEST_F(ZtImageTest, SaveReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  const std::string victim = Write("victim.txt", "keep me");
  const std::string link = dir_.File("thumb.jpg");
  std::filesystem::create_symlink(victim, link);
  TztImages image;
  ASSERT_TRUE(image.LoadFromFile(Write("in.jpg", PhotoJpeg(200, 100))));
  ASSERT_TRUE(image.ResampleByHeight(50));
  image.SaveToFile(link);
  EXPECT_EQ(ReadFileBytes(victim), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadJpegFacts(ReadFileBytes(link)).width, 100);
}

// Grey, Adobe's inverted CMYK and progressive colour decode to the picture that was written
// (a wrong colour conversion scores near 10 dB; JPEG loss with halved chroma near 27).
TEST(JpegCodecTest, GreyAndCmykDecodeToTheirPicture) {
  const Raster colour = refdb::DemoPhotoRaster(64, 48, 3);
  const Raster grey = refdb::DemoPhotoRaster(64, 48, 1);
  EXPECT_GT(Psnr(DecodeJpeg(PhotoJpeg(64, 48, JpegKind::kCmyk), 1), colour), 25.0);
  EXPECT_GT(Psnr(DecodeJpeg(PhotoJpeg(64, 48, JpegKind::kGrey), 1), grey), 25.0);
  EXPECT_GT(Psnr(DecodeJpeg(PhotoJpeg(64, 48, JpegKind::kProgressive), 1), colour), 25.0);
}

TEST(JpegShrinkTest, LeavesAboutTwiceTheTargetForTheLanczosStep) {
  struct Case {
    int32_t source, dest;
    int denominator;
  };
  const Case cases[] = {{3000, 80, 8}, {3000, 400, 4}, {3000, 1000, 1}, {3000, 810, 2},
                        {1224, 80, 8}, {1224, 400, 1}, {750, 80, 4},    {100, 80, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(JpegShrinkFor(c.source, c.dest), c.denominator) << c.source << " to " << c.dest;
  }
}

// The filter is normalised where it is cut at the edges, centred on the pixel centres, and
// symmetric: a plain picture stays exactly plain, a linear ramp stays a ramp.
TEST(LanczosResamplerTest, PlainStaysPlainAndRampsStayAligned) {
  Raster plain = MakeRaster(301, 199, 3);
  for (size_t i = 0; i < plain.pixels.size(); i += 3) {
    plain.pixels[i] = 10;
    plain.pixels[i + 1] = 200;
    plain.pixels[i + 2] = 255;
  }
  const Raster small = ResampleLanczos3(plain, {301, 199}, 37, 23);
  for (size_t i = 0; i < small.pixels.size(); i += 3) {
    ASSERT_EQ(small.pixels[i], 10);
    ASSERT_EQ(small.pixels[i + 1], 200);
    ASSERT_EQ(small.pixels[i + 2], 255);
  }

  Raster ramp = MakeRaster(256, 4, 1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 256; ++x) ramp.row(y)[x] = static_cast<uint8_t>(x);
  }
  const Raster shrunk = ResampleLanczos3(ramp, {256, 4}, 32, 1);
  for (int i = 3; i < 29; ++i) {  // away from the cut edges
    const double centre = (i + 0.5) * 8 - 0.5;  // half a pixel off would be 4 levels off here
    EXPECT_NEAR(shrunk.row(0)[i], centre, 0.51) << i;
  }
}

// Decoding at 1/2, 1/4 or 1/8 in the DCT domain stays close to Lanczos-3 over the full
// picture (a shifted or misscaled extent would cost far more than this).
TEST(LanczosResamplerTest, ScaledDecodingStaysWithinTheQualityBoundOfFullResolution) {
  const std::string jpeg = PhotoJpeg(1600, 1200);
  const Raster full = DecodeJpeg(jpeg, 1);
  for (int32_t height : {80, 150, 300}) {
    const int denominator = JpegShrinkFor(1200, height);
    ASSERT_GT(denominator, 1) << height;
    const int width = height * 1600 / 1200;
    const Raster reference = ResampleLanczos3(full, {1600, 1200}, width, height);
    const Raster scaled = ResampleLanczos3(DecodeJpeg(jpeg, denominator),
                                           {1600.0 / denominator, 1200.0 / denominator}, width, height);
    EXPECT_GE(Psnr(scaled, reference), 38.0) << height;
  }
}

}  // namespace
}  // namespace sorrel::testing
