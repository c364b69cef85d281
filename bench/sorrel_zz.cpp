// sorrel-zz c|d IN OUT: compresses a file into its stored form (one zlib stream), or expands
// a stored form into the file, the way check-in and retrieval do: whole buffers in memory.
#include <cstdio>
#include <cstring>
#include <exception>

#include "codecs/posix_file.h"
#include "codecs/zt_zip.h"

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "c") != 0 && std::strcmp(argv[1], "d") != 0)) {
    std::fprintf(stderr, "usage: sorrel-zz c|d IN OUT\n");
    return 2;
  }
  try {
    const std::string in = sorrel::ReadWholeFile(argv[2], sorrel::kMaxContentSize);
    const bool compress = argv[1][0] == 'c';
    const sorrel::LargeBuffer out = compress ? sorrel::CompressToBuffer(in) : sorrel::ExpandToBuffer(in);
    sorrel::WriteWholeFile(argv[3], out.view());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sorrel-zz: %s\n", e.what());
    return 1;
  }
  return 0;
}
