// Test data of the codec tests: text-like and random contents, and zlib streams written by
// zlib's own one-shot writer.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

#include "db/value.h"

namespace sorrel::testing {

// Lines of German and English words, CR LF ended, cut to size.
inline std::string TextLike(size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) {
    text += "Zeile " + std::to_string(line) + ": Freigabe des Dokuments durch den Pr\xC3\xBC" "fer\r\n";
  }
  text.resize(size);
  return text;
}

// Bytes that do not compress, the same for the same seed.
inline std::string RandomBytes(size_t size, uint32_t seed = 5) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The bytes of a blob value, read through its source when it is held in pieces.
inline std::string BytesOf(const db::Value& value) {
  if (!value.source()) return value.bytes();
  std::string bytes(value.source()->size(), '\0');
  for (size_t done = 0; done < bytes.size();) {
    const size_t got = value.source()->Read(done, bytes.data() + done, bytes.size() - done);
    if (got == 0) break;
    done += got;
  }
  return bytes;
}

// One zlib stream of bytes by compress2 at the given level.
inline std::string Compress2(const std::string& bytes, int level) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), level) != Z_OK) {
    return "compress2 failed";
  }
  out.resize(size);
  return out;
}

// The bytes of one zlib stream as zlib's own inflate reads them (size_limit bounds the
// output), or "uncompress failed".
inline std::string ZlibUncompress(const std::string& stored, size_t size_limit) {
  uLongf size = static_cast<uLongf>(size_limit);
  std::string out(size_limit + 1, '\0');
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stored.data()),
                 static_cast<uLong>(stored.size())) != Z_OK) {
    return "uncompress failed";
  }
  out.resize(size);
  return out;
}

}  // namespace sorrel::testing
