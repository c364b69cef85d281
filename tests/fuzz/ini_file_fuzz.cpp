// The INI reader and writer on any file: reads never fault and stay within 2047
// characters, and a value written is the value read back, from the snapshot and from the
// bytes a save writes, whatever the file around it holds (duplicate sections, unclosed
// headers, other encodings).
#include <cstdint>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/ini_file.h"
#include "fuzz_check.h"

using sorrel::IniFile;
using sorrel::fuzz::FuzzCheck;

namespace {

size_t CharacterCount(std::string_view utf8) {
  size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// A name of plain letters taken from the input, so that it can also be found in it.
std::string NameFrom(std::string_view bytes, size_t start) {
  std::string name;
  for (size_t i = start; i < bytes.size() && name.size() < 8; ++i) {
    const char c = bytes[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) name += c;
  }
  return name.empty() ? "K" : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IniFile file = IniFile::Parse("fuzz.ini", bytes);
  const std::string section = NameFrom(bytes, 0);
  const std::string key = NameFrom(bytes, size / 2);
  for (const std::string& name : {section, key, std::string()}) {
    const std::string value = file.Read(name, key, "");
    FuzzCheck(CharacterCount(value) <= sorrel::kIniValueMaxLength, "values are cut to 2047");
  }

  file.Set(section, key, "written");
  FuzzCheck(file.Read(section, key, "") == "written", "a write reads back");
  const IniFile saved = IniFile::Parse("fuzz.ini", file.Bytes());
  FuzzCheck(saved.Read(section, key, "") == "written", "a saved write reads back");
  return 0;
}
