#include "common/ini_file.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "common/codepage.h"
#include "common/div_utls.h"
#include "frame/error.h"

namespace sorrel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Folds ASCII and the Latin-1 capitals (U+00C0..U+00DE, not U+00D7) of UTF-8 text to lower
// case, which is as far as names in these files go.
std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (size_t i = 0; i < folded.size(); ++i) {
    const auto byte = static_cast<unsigned char>(folded[i]);
    if (byte >= 'A' && byte <= 'Z') {
      folded[i] = static_cast<char>(byte + 32);
    } else if (byte == 0xC3 && i + 1 < folded.size()) {
      const auto next = static_cast<unsigned char>(folded[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97)
        folded[i + 1] = static_cast<char>(next + 32);
      ++i;
    }
  }
  return folded;
}

bool SameName(std::string_view a, std::string_view b) {
  return FoldCase(Trim(a)) == FoldCase(Trim(b));
}

// The name of a section header line "[name]", or nullopt for any other line.
std::optional<std::string> SectionOf(std::string_view line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  const size_t close = trimmed.rfind(']');
  const size_t end = close == std::string::npos || close == 0 ? trimmed.size() : close;
  return Trim(std::string_view(trimmed).substr(1, end - 1));
}

// The key of an entry line "key=value", or nullopt for a line without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return line.substr(0, equals);
}

std::string ValueOf(std::string_view line) {
  std::string value = Trim(line.substr(line.find('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return CopyLeft(value, kIniValueMaxLength);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file's bytes, or nullopt when it is missing or cannot be read (a folder, no rights).
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0)
    bytes.append(buffer, count);
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

}  // namespace

IniFile IniFile::Load(std::string path) {
  IniFile file(std::move(path));
  std::optional<std::string> read = ReadWholeFile(file.path_);
  if (!read) return file;
  std::string bytes = std::move(*read);
  file.exists_ = true;
  if (bytes.starts_with(kByteOrderMark)) {
    file.byte_order_mark_ = true;
    bytes.erase(0, kByteOrderMark.size());
  }
  if (!IsValidUtf8(bytes)) {
    file.windows_1252_ = true;
    bytes = Cp1252ToUtf8(bytes);
  }
  const size_t first_line_end = bytes.find('\n');
  if (first_line_end != std::string::npos &&
      (first_line_end == 0 || bytes[first_line_end - 1] != '\r')) {
    file.line_end_ = "\n";
  }
  file.lines_ = SplitLines(bytes);
  return file;
}

size_t IniFile::FindKey(std::string_view section, std::string_view key) const {
  bool in_section = SameName(section, "");
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = SectionOf(lines_[i])) {
      in_section = SameName(*name, section);
    } else if (in_section) {
      auto line_key = KeyOf(lines_[i]);
      if (line_key && SameName(*line_key, key)) return i;
    }
  }
  return std::string::npos;
}

size_t IniFile::FindInsertPoint(std::string_view section) const {
  // Lines before the first header are the section "".
  bool found = SameName(section, "");
  size_t insert_at = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionOf(lines_[i]);
    if (name && found) break;
    if (name) {
      found = SameName(*name, section);
      insert_at = i + 1;
    } else if (found && !Trim(lines_[i]).empty()) {
      insert_at = i + 1;
    }
  }
  return found ? insert_at : std::string::npos;
}

std::string IniFile::Read(std::string_view section, std::string_view key,
                          std::string_view default_value) const {
  const size_t line = FindKey(section, key);
  if (line == std::string::npos) return std::string(default_value);
  return ValueOf(lines_[line]);
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  const size_t line = FindKey(section, key);
  if (line != std::string::npos) {
    lines_[line] = std::string(*KeyOf(lines_[line])) + "=" + std::string(value);
  } else {
    const std::string entry = std::string(key) + "=" + std::string(value);
    size_t insert_at = FindInsertPoint(section);
    if (insert_at == std::string::npos) {
      if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
      lines_.push_back("[" + std::string(section) + "]");
      insert_at = lines_.size();
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
  }
  Save();
}

void IniFile::Save() {
  std::string text = byte_order_mark_ ? std::string(kByteOrderMark) : std::string();
  for (const std::string& line : lines_) text += line + line_end_;
  if (windows_1252_) text = Utf8ToCp1252(text);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path_.c_str(), "wb"));
  bool written = file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  if (file) written = std::fclose(file.release()) == 0 && written;
  if (!written) throw Error("Unable to write to " + path_);
  exists_ = true;
}

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view default_value) {
  return IniFile::Load(path).Read(section, key, default_value);
}

void WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
  IniFile::Load(path).Write(section, key, value);
}

}  // namespace sorrel
