#include "webutls/member_helpers.h"

#include <filesystem>
#include <system_error>

#include "codecs/file_hash.h"
#include "codecs/zt_simple_dec.h"
#include "common/div_utls.h"
#include "db/result_set.h"

namespace sorrel {
namespace {

size_t NameStart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string ExtractFileExt(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < NameStart(path)) return std::string();
  return std::string(path.substr(dot));
}

std::string ExtractFilePath(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileName(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string LowerTrimmed(std::string_view text) {
  std::string out = Trim(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void DeleteFileIfExists(const std::string& path) noexcept {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::string Enciphered(std::string_view text) { return SimpleEncrypt(text, kSystemCipherKey); }

std::string ReplaceOnce(std::string text, std::string_view placeholder, std::string_view value) {
  const size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

std::string HashOfFile(const std::string& written_hash, const std::string& path) {
  return written_hash.empty() ? GetFileHash(path) : written_hash;
}

int32_t StatusOf(const db::ResultSet& result) {
  if (result.IsOpen() && result.Eof()) return 0;
  return result.Field("Status").AsInteger();
}

}  // namespace sorrel
