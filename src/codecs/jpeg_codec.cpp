#include "codecs/jpeg_codec.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <memory>

namespace sorrel {
namespace {

// libjpeg reports errors through a callback that must not return. It jumps back to the
// setjmp of the calling function, which then throws: an exception must not unwind through
// libjpeg's C frames. Between setjmp and the libjpeg calls only trivially destructible
// locals live.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings after which the picture would show grey or garbage where data was lost. Other
// warnings (extraneous bytes between markers, odd JFIF versions) leave the picture whole.
bool LosesPixels(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && LosesPixels(info->err->msg_code)) JumpOnError(info);
}

void InstallErrorManager(jpeg_common_struct& info, ErrorManager& manager) {
  info.err = jpeg_std_error(&manager.pub);
  manager.pub.error_exit = JumpOnError;
  manager.pub.emit_message = OnMessage;
  manager.message[0] = '\0';
}

// Bounds libjpeg's own allocations too (the coefficient buffer of a progressive picture is
// taken for the whole picture): without a backing store, going past it is an error.
constexpr long kMaxCodecMemory = 1536L << 20;

struct Decompressor {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  Decompressor() {
    InstallErrorManager(*reinterpret_cast<jpeg_common_struct*>(&info), errors);
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxCodecMemory;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// Header read and size checked. Called right after the caller's setjmp.
void StartReading(jpeg_decompress_struct& info, std::string_view jpeg) {
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
}

void CheckSize(const jpeg_decompress_struct& info) {
  const long long pixels = static_cast<long long>(info.image_width) * info.image_height;
  if (pixels > kMaxJpegPixels) {
    throw JpegError("JPEG picture too large: " + std::to_string(info.image_width) + " x " +
                    std::to_string(info.image_height) + " pixels, at most " +
                    std::to_string(kMaxJpegPixels));
  }
}

bool IsCmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// CMYK scanlines (4 bytes a pixel) to RGB in place. Adobe's writers store the inks inverted.
void CmykToRgb(uint8_t* pixels, size_t count, bool inverted) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* in = pixels + 4 * i;
    uint8_t* out = pixels + 3 * i;
    const int k = inverted ? in[3] : 255 - in[3];
    for (int c = 0; c < 3; ++c) {
      const int ink = inverted ? in[c] : 255 - in[c];
      out[c] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
  }
}

void ThrowIfJumped(const ErrorManager& errors) { throw JpegError(errors.message); }

}  // namespace

JpegSize ReadJpegSize(std::string_view jpeg) {
  Decompressor d;
  if (setjmp(d.errors.jump)) ThrowIfJumped(d.errors);
  StartReading(d.info, jpeg);
  CheckSize(d.info);
  return {static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height)};
}

struct JpegRowDecoder::State {
  Decompressor d;
  bool cmyk = false;
  std::unique_ptr<uint8_t[]> cmyk_row;  // a CMYK row is decoded here and converted
};

JpegRowDecoder::JpegRowDecoder(std::string_view jpeg, int denominator)
    : state_(std::make_unique<State>()) {
  jpeg_decompress_struct& info = state_->d.info;
  if (setjmp(state_->d.errors.jump)) ThrowIfJumped(state_->d.errors);
  StartReading(info, jpeg);
  CheckSize(info);
  state_->cmyk = IsCmyk(info.jpeg_color_space);
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  info.out_color_space = state_->cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(denominator);
  jpeg_start_decompress(&info);
  width_ = static_cast<int>(info.output_width);
  height_ = static_cast<int>(info.output_height);
  channels_ = grey ? 1 : 3;
  if (state_->cmyk) state_->cmyk_row.reset(new uint8_t[4 * static_cast<size_t>(width_)]);
}

JpegRowDecoder::~JpegRowDecoder() = default;

void JpegRowDecoder::ReadRow(uint8_t* row) {
  State& state = *state_;
  if (setjmp(state.d.errors.jump)) ThrowIfJumped(state.d.errors);
  JSAMPROW rows[1] = {state.cmyk ? state.cmyk_row.get() : row};
  jpeg_read_scanlines(&state.d.info, rows, 1);
  if (state.cmyk) {
    CmykToRgb(state.cmyk_row.get(), static_cast<size_t>(width_), state.d.info.saw_Adobe_marker);
    std::copy_n(state.cmyk_row.get(), 3 * static_cast<size_t>(width_), row);
  }
}

Raster DecodeJpeg(std::string_view jpeg, int denominator) {
  JpegRowDecoder decoder(jpeg, denominator);
  Raster raster = MakeRaster(decoder.width(), decoder.height(), decoder.channels());
  for (int y = 0; y < raster.height; ++y) decoder.ReadRow(raster.row(y));
  return raster;
}

std::string EncodeJpeg(const Raster& raster, int quality) {
  jpeg_compress_struct info{};
  ErrorManager errors{};
  InstallErrorManager(*reinterpret_cast<jpeg_common_struct*>(&info), errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::unique_ptr<uint8_t[]> colour_row(new uint8_t[3 * static_cast<size_t>(raster.width)]);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    ThrowIfJumped(errors);
  }
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(raster.width);
  info.image_height = static_cast<JDIMENSION>(raster.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);  // baseline quantisation tables
  // Full colour resolution (4:4:4), as ImageMagick writes quality 90 and above: halving the
  // chroma of a picture 80 pixels high costs about 2.5 dB on a photo.
  info.comp_info[0].h_samp_factor = 1;
  info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const uint8_t* source = raster.row(static_cast<int>(info.next_scanline));
    uint8_t* row = const_cast<uint8_t*>(source);
    if (raster.channels == 1) {
      for (int x = 0; x < raster.width; ++x) {
        colour_row[3 * x] = colour_row[3 * x + 1] = colour_row[3 * x + 2] = source[x];
      }
      row = colour_row.get();
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace sorrel
