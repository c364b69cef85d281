// IniFile: a settings or language file of sections in square brackets and lines key=value,
// read and written with the rules of the host's profile-file routines that the settings and
// language handler relies on:
//  - section and key names compare without regard to case (ASCII and the Latin-1 letters)
//    and without surrounding blanks; lines before the first section form the section "";
//  - a header is a line "[name]" (the name runs to the last "]"); a line that opens a
//    bracket without closing it is no header, so the lines below it stay in the section
//    before;
//  - only the first section of a name counts: a later section of the same name (in any
//    case) is never read, and a write of a key that is not in the first goes into the first;
//  - a value comes back without surrounding blanks and without one pair of enclosing quotes
//    (double or single), cut to 2047 characters; the first matching key wins;
//  - a missing file, section or key gives the default;
//  - writing creates the file, the section and the key as needed and keeps every other line.
// Files are UTF-8 (a byte-order mark is kept); a file that is not valid UTF-8 is read as
// Windows-1252 and written back in Windows-1252, "?" for what it cannot hold. Line ends of
// an existing file are kept; new files get CR LF.
//
// An IniFile is a snapshot of the file taken by Load; Write changes it and saves it at once.
// Not thread-safe; several objects or processes may write the same file, and the last
// writer wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorrel {

// Longest value a read returns, in characters.
inline constexpr size_t kIniValueMaxLength = 2047;

class IniFile {
 public:
  // Reads the file; a missing or unreadable file reads as an empty one.
  static IniFile Load(std::string path);
  // The file as Load reads it when path holds these bytes; nothing is read from disk.
  static IniFile Parse(std::string path, std::string_view bytes);

  const std::string& path() const { return path_; }
  // Whether the file existed when it was loaded (or has been written since).
  bool exists() const { return exists_; }

  // The value of key in section, or default_value when there is none.
  std::string Read(std::string_view section, std::string_view key,
                   std::string_view default_value) const;

  // Sets key in section to value, creating what is missing, and saves the whole file.
  // Throws Error "Unable to write to <path>" when the file cannot be written.
  void Write(std::string_view section, std::string_view key, std::string_view value);

  // Write without the save: changes this snapshot only.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // The snapshot as a save writes it: encoding, byte-order mark and line ends as loaded.
  std::string Bytes() const;

 private:
  // The lines of one section: its entries lie in [begin, end), its header just before begin.
  struct LineRange {
    size_t begin = 0;
    size_t end = 0;
  };

  explicit IniFile(std::string path) : path_(std::move(path)) {}

  // The lines of the first section named section, or nullopt when there is none.
  std::optional<LineRange> FindSection(std::string_view section) const;
  // Index of the line holding key in the first section named section, or npos.
  size_t FindKey(std::string_view section, std::string_view key) const;
  void Save();

  std::string path_;
  std::vector<std::string> lines_;  // UTF-8, without line ends.
  bool exists_ = false;
  bool windows_1252_ = false;
  bool byte_order_mark_ = false;
  std::string line_end_ = "\r\n";
};

// One-off access: load, read or write one value, done.
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view default_value);
void WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

}  // namespace sorrel
