/*
 * Builds small demo files entirely in memory: a .docx packed by a hand-written zip writer, a
 * one-page PDF with its own cross-reference table, and JPEGs made from generated pixels and passed
 * to EncodeJpeg. Zip writes each entry's local header and data in turn while collecting the
 * matching central-directory records, then appends that directory and its end record. PhotoValue
 * depends only on position, channel and size, so equal arguments give equal bytes.
 */
#include "refdb/demo_contents.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "codecs/jpeg_codec.h"
#include "frame/error.h"

namespace sorrel::refdb {
namespace {

// Appends the low `bytes` bytes of value, least significant first, as zip fields need; e.g. value
// 20 with bytes 2 appends 0x14, 0x00.
void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct ZipEntry {
  std::string name;
  std::string data;
};

// A zip archive of stored (uncompressed) entries, as small tools write them.
std::string Zip(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::string directory;
  for (const ZipEntry& entry : entries) {
    // zlib's crc32 started from 0 gives the standard CRC-32 of the data, which is exactly what is
    // written because entries are stored.
    const auto crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
    const auto size = static_cast<uint32_t>(entry.data.size());
    const auto name_size = static_cast<uint32_t>(entry.name.size());
    // Where this entry's local header starts; its directory record stores this so readers can find
    // the entry.
    const auto offset = static_cast<uint32_t>(out.size());
    // Local header: version 2.0, no flags, stored, 2015-02-01 00:00 in DOS form.
    PutLe(out, 0x04034b50, 4);
    PutLe(out, 20, 2);
    PutLe(out, 0, 2);
    PutLe(out, 0, 2);
    PutLe(out, 0, 2);
    PutLe(out, (35u << 9) | (2u << 5) | 1u, 2);
    PutLe(out, crc, 4);
    PutLe(out, size, 4);
    PutLe(out, size, 4);
    PutLe(out, name_size, 2);
    PutLe(out, 0, 2);
    out += entry.name;
    out += entry.data;

    // The central-directory record repeats the local header's fields and adds version made by,
    // attributes and the offset back to the local header.
    PutLe(directory, 0x02014b50, 4);
    PutLe(directory, 20, 2);
    PutLe(directory, 20, 2);
    PutLe(directory, 0, 2);
    PutLe(directory, 0, 2);
    PutLe(directory, 0, 2);
    PutLe(directory, (35u << 9) | (2u << 5) | 1u, 2);
    PutLe(directory, crc, 4);
    PutLe(directory, size, 4);
    PutLe(directory, size, 4);
    PutLe(directory, name_size, 2);
    PutLe(directory, 0, 2);  // extra
    PutLe(directory, 0, 2);  // comment
    PutLe(directory, 0, 2);  // disk
    PutLe(directory, 0, 2);  // internal attributes
    PutLe(directory, 0, 4);  // external attributes
    PutLe(directory, offset, 4);
    directory += entry.name;
  }
  // The end record follows the directory: disk numbers 0, the entry count for this disk and in
  // total, the directory's size and start offset, and no comment.
  const auto directory_offset = static_cast<uint32_t>(out.size());
  out += directory;
  PutLe(out, 0x06054b50, 4);
  PutLe(out, 0, 2);
  PutLe(out, 0, 2);
  PutLe(out, static_cast<uint32_t>(entries.size()), 2);
  PutLe(out, static_cast<uint32_t>(entries.size()), 2);
  PutLe(out, static_cast<uint32_t>(directory.size()), 4);
  PutLe(out, directory_offset, 4);
  PutLe(out, 0, 2);
  return out;
}

// Only &, < and > are escaped because the text goes into element content, never into an attribute
// value.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// A wave of amplitude 70 around 128 plus per-pixel texture: hash noise in -20..20 (hash % 41 is
// 0..40) and a ±12 ripple, clamped and rounded to 0..255; channel shifts the wave's phase so
// colours differ.
uint8_t PhotoValue(int x, int y, int channel, int width, int height) {
  const double u = static_cast<double>(x) / width;
  const double v = static_cast<double>(y) / height;
  const double smooth = 128 + 70 * std::sin(6.0 * u + 2.0 * channel) * std::cos(4.0 * v - channel);
  const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^
                        (static_cast<unsigned>(y) * 19349663u) ^
                        (static_cast<unsigned>(channel) * 83492791u);
  const double fine = static_cast<double>(hash % 41) - 20.0 + 12 * std::sin(0.9 * x + 0.7 * y);
  return static_cast<uint8_t>(std::lround(std::clamp(smooth + fine, 0.0, 255.0)));
}

}  // namespace

std::string DemoDocx(std::string_view text) {
  std::string paragraphs;
  size_t start = 0;
  // `<=` makes empty text, or text ending in a newline, still give a last, empty paragraph: "a\nb"
  // gives "a" and "b", "a\n" gives "a" and "".
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    paragraphs += "<w:p><w:r><w:t>" + XmlEscaped(text.substr(start, end - start)) + "</w:t></w:r></w:p>";
    start = end + 1;
  }
  const std::string xml_head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  return Zip({
      {"[Content_Types].xml",
       xml_head +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       xml_head +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
           "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml",
       xml_head +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:body>" + paragraphs + "</w:body></w:document>"},
  });
}

std::string DemoPdf(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // Backslash-escapes the string delimiters and the backslash so the literal string in
    // parentheses stays balanced.
    if (c == '(' || c == ')' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  const std::string stream = "BT /F1 18 Tf 72 770 Td (" + escaped + ") Tj ET\n";
  // Objects are numbered from 1 by their place in this list, so the references 2 0 R to 5 0 R
  // depend on this order.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // Object 0 heads the free list; each following entry is exactly 20 bytes, which the 21-byte
  // buffer holds with its terminator.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  // startxref gives the byte offset of the xref table, counted before it was written.
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string DemoJpeg(int width, int height) {
  Raster raster = MakeRaster(width, height, 3);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = raster.row(y);
    for (int x = 0; x < width; ++x) {
      // Red rises across the width and green down the height; since x < width, x * 255 / width
      // stays within 0..254.
      row[x * 3] = static_cast<uint8_t>(x * 255 / width);
      row[x * 3 + 1] = static_cast<uint8_t>(y * 255 / height);
      row[x * 3 + 2] = 160;
    }
  }
  return EncodeJpeg(raster, 90);
}

Raster DemoPhotoRaster(int width, int height, int channels) {
  Raster raster = MakeRaster(width, height, channels);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = raster.row(y);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) row[x * channels + c] = PhotoValue(x, y, c, width, height);
    }
  }
  return raster;
}

std::string DemoPhotoJpeg(int width, int height) {
  return EncodeJpeg(DemoPhotoRaster(width, height, 3), 90);
}

}  // namespace sorrel::refdb
