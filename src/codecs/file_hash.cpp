/*
 * Hashes a file's bytes with MD5, turning a missing file into "" and any thrown failure into a
 * fixed error text.
 */
#include "codecs/file_hash.h"

#include "codecs/file_tools.h"
#include "codecs/md5.h"

namespace sorrel {

std::string GetFileHash(const std::string& path) noexcept {
  try {
    if (!FileExists(path)) return "";
    return MD5DigestToStr(MD5File(path));
  } catch (...) {
    // Catching everything here keeps the noexcept promise, since an escaping exception would call
    // std::terminate.
    return kHashErrorText;
  }
}

}  // namespace sorrel
