// sorrel-md5 FILE: prints GetFileHash of the file, the way the document members hash files.
#include <cstdio>

#include "codecs/file_hash.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sorrel-md5 FILE\n");
    return 2;
  }
  const std::string hash = sorrel::GetFileHash(argv[1]);
  std::printf("%s  %s\n", hash.c_str(), argv[1]);
  return hash.size() == 32 ? 0 : 1;
}
