/*
 * Parses a settings file into a vector of lines and answers reads and writes on those lines, so
 * every line the code does not touch goes back to disk unchanged. Load reads the bytes; Parse
 * drops a byte-order mark, turns text that is not UTF-8 into UTF-8 and notes the line end. Every
 * lookup goes through FindSection and FindKey, which compare names with SameName. Set edits the
 * lines in memory, Bytes undoes the decoding, and Save writes the result in one piece, so Write is
 * Set followed by Save.
 */
#include "common/ini_file.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "common/codepage.h"
#include "common/div_utls.h"
#include "frame/error.h"
#include "frame/file_system.h"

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
      // The second byte is skipped so it is not examined again. Continuation bytes are 0x80 and
      // above, so the A–Z test never changes part of another character.
      ++i;
    }
  }
  return folded;
}

bool SameName(std::string_view a, std::string_view b) {
  // Both sides are trimmed before folding, so " Main " matches "main".
  return FoldCase(Trim(a)) == FoldCase(Trim(b));
}

// The name of a section header line "[name]", or nullopt for any other line. The name runs
// to the last "]"; a line with "[" but no "]" after it is no header.
std::optional<std::string> SectionOf(std::string_view line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  // rfind takes the last bracket, so "[a]b]" names "a]b", and text after it, as in "[Main] ; x",
  // is dropped. The front is '[', so close is at least 1 and close - 1 cannot wrap.
  const size_t close = trimmed.rfind(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(std::string_view(trimmed).substr(1, close - 1));
}

// The key of an entry line "key=value", or nullopt for a line without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // The key comes back untrimmed: SameName trims when comparing, and Set keeps it as written.
  return line.substr(0, equals);
}

std::string ValueOf(std::string_view line) {
  // This is only called on lines KeyOf accepted, so find cannot return npos here. The first "="
  // splits, so "a=b=c" gives "b=c". A pair of quotes goes only when both ends carry the same one:
  // 'x' gives x, but "x' stays.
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
    // CR LF and LF files both split into lines without the CR. A final "\n" adds no empty line
    // after it, because the loop stops once start reaches the end.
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
  std::unique_ptr<std::FILE, FileCloser> file(OpenCFile(path, "rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0)
    bytes.append(buffer, count);
  // fread returns 0 both at the end and on an error; ferror tells them apart, so a partly read
  // file counts as unreadable rather than as short.
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

}  // namespace

IniFile IniFile::Load(std::string path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  // A missing file gives an empty snapshot with exists_ false and CR LF line ends, so a later
  // write creates it with CR LF.
  if (!bytes) return IniFile(std::move(path));
  return Parse(std::move(path), *bytes);
}

IniFile IniFile::Parse(std::string path, std::string_view bytes) {
  IniFile file(std::move(path));
  file.exists_ = true;
  // The mark goes before the UTF-8 check and the split, so it never reaches the first line's text.
  if (bytes.starts_with(kByteOrderMark)) {
    file.byte_order_mark_ = true;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  std::string text(bytes);
  // The lines are UTF-8 either way; windows_1252_ makes Bytes convert back on save.
  if (!IsValidUtf8(text)) {
    file.windows_1252_ = true;
    text = Cp1252ToUtf8(text);
  }
  // Only the first line decides: "a\nb\r\n" is saved with LF throughout. A file without any line
  // break keeps the CR LF default. The first_line_end == 0 test keeps the index from reaching
  // before the first character.
  const size_t first_line_end = text.find('\n');
  if (first_line_end != std::string::npos &&
      (first_line_end == 0 || text[first_line_end - 1] != '\r')) {
    file.line_end_ = "\n";
  }
  file.lines_ = SplitLines(text);
  return file;
}

std::optional<IniFile::LineRange> IniFile::FindSection(std::string_view section) const {
  // Lines before the first header are the section "".
  const bool before_first_header = SameName(section, "");
  std::optional<LineRange> found;
  if (before_first_header) found = LineRange{0, 0};
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::string> name = SectionOf(lines_[i]);
    if (!name) continue;
    // Once the wanted section is found, the next header of any name closes it, and later headers
    // are never examined. Example: "[A]", "x=1", "[a]", "y=2" searched for "a" gives [1, 2), and
    // the second "[a]" is never read.
    if (found) {
      found->end = i;
      return found;
    }
    if (SameName(*name, section)) found = LineRange{i + 1, i + 1};
  }
  if (found) found->end = lines_.size();
  return found;
}

size_t IniFile::FindKey(std::string_view section, std::string_view key) const {
  const std::optional<LineRange> range = FindSection(section);
  if (!range) return std::string::npos;
  for (size_t i = range->begin; i < range->end; ++i) {
    const std::optional<std::string_view> line_key = KeyOf(lines_[i]);
    // The first matching line wins; later copies of the key are never read.
    if (line_key && SameName(*line_key, key)) return i;
  }
  return std::string::npos;
}

std::string IniFile::Read(std::string_view section, std::string_view key,
                          std::string_view default_value) const {
  const size_t line = FindKey(section, key);
  if (line == std::string::npos) return std::string(default_value);
  return ValueOf(lines_[line]);
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  Set(section, key, value);
  Save();
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  const size_t line = FindKey(section, key);
  if (line != std::string::npos) {
    // The key keeps its spelling and blanks. Only the part after the first "=" is replaced, and
    // value goes in as given, with no quotes added.
    lines_[line] = std::string(*KeyOf(lines_[line])) + "=" + std::string(value);
    return;
  }
  const std::string entry = std::string(key) + "=" + std::string(value);
  const std::optional<LineRange> range = FindSection(section);
  if (!range) {
    // A missing section goes to the end of the file, after one blank line unless the last line is
    // already blank.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(entry);
    return;
  }
  // After the section's last entry, so that blank lines before the next header stay there.
  size_t insert_at = range->begin;
  // Example: "[A]", "x=1", "", "[B]" gives the range [1, 3). The last non-blank line is 1, so the
  // entry goes to 2 and the blank line stays before "[B]". A section with only blank lines gets
  // the entry right after its header.
  for (size_t i = range->begin; i < range->end; ++i) {
    if (!Trim(lines_[i]).empty()) insert_at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
}

std::string IniFile::Bytes() const {
  std::string text;
  // Every line, the last one included, gets line_end_, so a file that ended without a line break
  // gains one on save.
  for (const std::string& line : lines_) text += line + line_end_;
  if (windows_1252_) text = Utf8ToCp1252(text);
  return byte_order_mark_ ? std::string(kByteOrderMark) + text : text;
}

void IniFile::Save() {
  const std::string bytes = Bytes();
  std::unique_ptr<std::FILE, FileCloser> file(OpenCFile(path_, "wb"));
  bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // fclose can fail while flushing buffered bytes, so its result counts too. release hands the
  // file to fclose so that FileCloser does not close it a second time.
  if (file) written = std::fclose(file.release()) == 0 && written;
  // When this throws, lines_ already holds the change from Set, so the snapshot and the file
  // differ afterwards.
  if (!written) throw Error("Unable to write to " + path_);
  exists_ = true;
}

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view default_value) {
  // Each call loads the file afresh, and WriteIniValue below rewrites the whole file for one
  // value.
  return IniFile::Load(path).Read(section, key, default_value);
}

void WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
  IniFile::Load(path).Write(section, key, value);
}

}  // namespace sorrel
