// demo_contents: small, valid files of the kinds a document system holds, made in code for
// the demo documents: an Office Open XML word document (a zip), a one-page PDF and JPEG
// pictures. Each call makes the same bytes for the same arguments. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "codecs/raster.h"

namespace sorrel::refdb {

// A .docx: a zip (stored entries) with the content types, the package relations and one
// paragraph per line of text.
std::string DemoDocx(std::string_view text);

// A PDF 1.4 with one A4 page showing the text (ASCII, one line).
std::string DemoPdf(std::string_view text);

// A baseline JPEG of width x height pixels with a colour gradient, quality 90, written as
// thumbnails are (codecs/jpeg_codec.h).
std::string DemoJpeg(int width, int height);

// Photo-like pixels: smooth waves across the picture with a fine, irregular texture on top
// (1 channel: grey, 3: RGB). What a thumbnailer meets in a photograph, made in code.
Raster DemoPhotoRaster(int width, int height, int channels);

// DemoPhotoRaster in colour as a baseline JPEG of quality 90.
std::string DemoPhotoJpeg(int width, int height);

}  // namespace sorrel::refdb
