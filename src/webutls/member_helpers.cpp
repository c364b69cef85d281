#include "webutls/member_helpers.h"

#include "codecs/file_hash.h"
#include "codecs/file_name.h"
#include "codecs/zt_simple_dec.h"
#include "common/div_utls.h"
#include "db/result_set.h"
#include "frame/ascii_case.h"
#include "frame/error.h"
#include "frame/file_path.h"
#include "frame/file_system.h"
#include "frame/text_trim.h"

namespace sorrel {
namespace {

size_t NameStart(std::string_view path) { return NameStartOf(path); }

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

std::string LowerTrimmed(std::string_view text) { return LowerAscii(TrimmedOfControls(text)); }

void DeleteFileIfExists(const std::string& path) noexcept {
  // Never a removal of folders: a page naming a folder must not get it deleted. A symbolic
  // link is removed itself, not what it points to.
  RemoveFile(path);
}

void RequireIdSafeInFileName(const std::string& id) {
  if (id.empty() || IsPlainFileName(id)) return;  // an empty id brings nothing in
  std::string shown = id;  // control characters would garble the message and the log
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  throw Error("Invalid document id \"" + shown +
              "\": an id that goes into a file name must not hold \"/\", \"..\" or control "
              "characters");
}

std::string Enciphered(std::string_view text) { return SimpleEncrypt(text, kSystemCipherKey); }

std::string ReplaceFirstUncut(std::string text, std::string_view placeholder,
                              std::string_view value) {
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
