#include "codecs/file_hash.h"

#include <sys/stat.h>

#include "codecs/md5.h"

namespace sorrel {

std::string GetFileHash(const std::string& path) noexcept {
  try {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return "";  // no such file
    return MD5DigestToStr(MD5File(path));
  } catch (...) {
    return kHashErrorText;
  }
}

}  // namespace sorrel
