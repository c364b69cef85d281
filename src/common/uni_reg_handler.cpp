/*
 * Serves two independent jobs. Settings are read and written as text through ReadIniValue and
 * WriteIniValue on the name FileName computes at each call, and the typed readers and writers
 * convert to and from that text. Translations go through the category methods, which call
 * LngReadEntry (user file, then main file, then the default) and then LngCheckForVar, which fills
 * one "%:name:" variable by a second lookup in "Main". LngFilesCreate keeps parsed copies of the
 * language files, which ReadLanguageValue uses only while their paths match the current names.
 * Debug mode is fixed in the constructor.
 */
#include "common/uni_reg_handler.h"

#include <cstdio>
#include <filesystem>

#include "common/codepage.h"
#include "common/div_utls.h"
#include "frame/ascii_case.h"
#include "frame/env.h"
#include "frame/file_path.h"
#include "frame/file_system.h"
#include "frame/module_file.h"

namespace sorrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCommonGroup = "Common";
constexpr std::string_view kHandledGroup = "Handled";
constexpr std::string_view kVariablesGroup = "Main";
constexpr std::string_view kVariableStart = "%:";

// Only a group that trims to empty becomes "Common"; a non-blank group is passed on untrimmed.
std::string GroupOrCommon(std::string_view group) {
  return Trim(group).empty() ? std::string(kCommonGroup) : std::string(group);
}

std::string BaseName(const std::string& path) { return path.substr(NameStartOf(path)); }

// File name of the running program (the host's executable).
std::string ProgramFileName() { return BaseName(ProgramFile()); }

bool CanOpenForWriting(const std::string& path) {
  // "r+b" opens an existing file for update without truncating it, so the test leaves the file
  // unchanged.
  std::FILE* file = OpenCFile(path, "r+b");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// An existing settings file the process may not write is used as a copy in the current
// working folder, so that settings can still be saved.
std::string WritableSettingsFile(const std::string& path) {
  // A missing file keeps its path, so the first write creates it there.
  if (!FileExists(path) || CanOpenForWriting(path)) return path;
  const std::string local = BaseName(path);
  std::error_code error;
  // The copy takes the original's permissions; it is made only to be written, so it is
  // made writable for its owner.
  if (fs::copy_file(Utf8Path(path), Utf8Path(local), fs::copy_options::skip_existing, error)) {
    fs::permissions(Utf8Path(local), fs::perms::owner_write, fs::perm_options::add, error);
  }
  return local;
}

std::string WithoutFirst(std::string_view text, char c) {
  std::string result(text);
  const size_t at = result.find(c);
  // Only the first occurrence is removed: "&&Open" becomes "&Open".
  if (at != std::string::npos) result.erase(at, 1);
  return result;
}

}  // namespace

// path_application_ is declared before debug_, so it is already set when the debug file is looked
// up.
TUniRegHandler::TUniRegHandler(Env& env)
    : path_application_(env.HostFolder()), debug_(FileExists(path_application_ + "debug.id")) {}

// ---- Settings file -------------------------------------------------------------------------

std::string TUniRegHandler::FileName() {
  // Auto takes precedence over AppPath; a name as set is used without the writability check.
  if (!auto_ && !app_path_) return file_name_;
  const std::string name = auto_ ? AutoFileName() : path_application_ + BaseName(file_name_);
  return WritableSettingsFile(name);
}

std::string TUniRegHandler::AutoFileName() const {
  // Lower-casing first lets ".EXE" match: "Tool.EXE" becomes "tool.ini" in the program folder.
  std::string name = LowerAscii(ProgramFileName());
  const size_t exe = name.find(".exe");
  if (exe == std::string::npos) {
    name += ".ini";  // A program without ".exe" must not have itself read as settings.
  } else {
    name.replace(exe, 4, ".ini");
  }
  return path_application_ + name;
}

std::string TUniRegHandler::ReadEntry(std::string_view group, std::string_view section,
                                      std::string_view default_value) {
  return ReadIniValue(FileName(), GroupOrCommon(group), section, default_value);
}

std::string TUniRegHandler::ReadAnsiEntry(std::string_view group, std::string_view section,
                                          std::string_view default_value) {
  // The Windows-1252 arguments are converted to UTF-8 for the file, and the result is converted
  // back.
  return Utf8ToCp1252(
      ReadEntry(Cp1252ToUtf8(group), Cp1252ToUtf8(section), Cp1252ToUtf8(default_value)));
}

int32_t TUniRegHandler::ReadIntEntry(std::string_view group, std::string_view section,
                                     int32_t default_value) {
  // The default goes in as decimal text, so a missing key gives it back unchanged, while a present
  // non-numeric value throws from StrToInt.
  return StrToInt(ReadEntry(group, section, std::to_string(default_value)));
}

bool TUniRegHandler::ReadBoolEntry(std::string_view group, std::string_view section,
                                   bool default_value) {
  // Unlike ReadIntEntry, a value that is not an integer falls back to the default instead of
  // throwing.
  const auto value = TryStrToInt(ReadEntry(group, section, default_value ? "1" : "0"));
  return value ? *value != 0 : default_value;
}

void TUniRegHandler::WriteEntry(std::string_view group, std::string_view section,
                                std::string_view entry) {
  WriteIniValue(FileName(), GroupOrCommon(group), section, entry);
}

void TUniRegHandler::WriteIntEntry(std::string_view group, std::string_view section,
                                   int32_t entry) {
  WriteEntry(group, section, std::to_string(entry));
}

void TUniRegHandler::WriteBoolEntry(std::string_view group, std::string_view section, bool entry) {
  WriteEntry(group, section, entry ? "1" : "0");
}

std::string TUniRegHandler::GetLanguageFileFromIni() {
  // Any empty value, a missing key included, falls back to the German file in the program folder.
  language_file_ = ReadEntry(kCommonGroup, "LanguageFile", "");
  if (language_file_.empty()) language_file_ = path_application_ + "ger.lng";
  return language_file_;
}

std::string TUniRegHandler::GetUserLanguageFileFromIni() {
  user_language_file_ = ReadEntry(kCommonGroup, "UserLanguageFile", "");
  if (user_language_file_.empty()) user_language_file_ = path_application_ + "ger.lng";
  return user_language_file_;
}

// ---- Translation ---------------------------------------------------------------------------

void TUniRegHandler::SetUserLanguageFile(std::string path) {
  user_language_file_ = std::move(path);
  // The flag is only ever set here, never cleared.
  if (FileExists(user_language_file_)) has_user_ini_ = true;
}

std::string TUniRegHandler::ReadLanguageValue(const std::optional<IniFile>& held,
                                              const std::string& path, std::string_view group,
                                              std::string_view key) const {
  // A held copy is used only while its path equals the current name, so changing LanguageFile
  // after LngFilesCreate makes lookups read the new file from disk.
  if (held && held->path() == path) return held->Read(group, key, "");
  return ReadIniValue(path, group, key, "");
}

std::string TUniRegHandler::LngReadEntry(std::string_view group, std::string_view section,
                                         std::string_view default_value, bool is_add) {
  // Length counts UTF-8 characters, so a single multi-byte character also gives "".
  if (Utf8Length(section) < 2) return {};
  const std::string key = WithoutFirst(section, '&');
  // Without the main file the default comes back even when a user file has the key.
  if (!FileExists(language_file_)) return std::string(default_value);
  if (has_user_ini_) {
    std::string user_value =
        ReadLanguageValue(held_user_language_, user_language_file_, group, key);
    if (!Trim(user_value).empty()) return user_value;
  }
  const std::string main_group = GroupOrCommon(group);
  std::string value = ReadLanguageValue(held_language_, language_file_, main_group, key);
  // Here any non-empty value counts, so a blank translation in the main file is returned as it is.
  if (!value.empty()) return value;
  if (is_add && debug_) CollectMissing(main_group, key, default_value);
  return std::string(default_value);
}

void TUniRegHandler::CollectMissing(std::string_view group, std::string_view key,
                                    std::string_view default_value) {
  // The collection file is loaded anew at each miss; a key with a non-blank entry in "Handled", or
  // an empty default, is not collected.
  IniFile collection = IniFile::Load(language_file_ + ".new");
  if (!Trim(collection.Read(kHandledGroup, key, "")).empty() || default_value.empty()) return;
  collection.Write(group, key, default_value);
}

std::string TUniRegHandler::LngCheckForVar(std::string_view text) {
  const size_t start = text.find(kVariableStart);
  if (start == std::string_view::npos) return std::string(text);
  const size_t name_begin = start + kVariableStart.size();
  // Without a closing ':' the name is empty, the lookup gives "" and the marker "%::" is searched
  // instead. For example, "Hi %:Co:!" looks up "Co" in "Main" and gives "Hi " + that value + "!".
  const size_t name_end = text.find(':', name_begin);
  const std::string_view name = name_end == std::string_view::npos
                                    ? std::string_view()
                                    : text.substr(name_begin, name_end - name_begin);
  const std::string value = LngReadEntry(kVariablesGroup, name, "", true);
  const std::string marker = std::string(kVariableStart) + std::string(name) + ":";
  std::string result(text);
  const size_t at = result.find(marker);
  if (at != std::string::npos) result.replace(at, marker.size(), value);
  return result;
}

std::string TUniRegHandler::CategoryLookup(std::string_view group, std::string_view caption) {
  // The caption is its own default, so an untranslated caption comes back with its variable filled
  // in.
  return LngCheckForVar(LngReadEntry(group, caption, caption, true));
}

std::string TUniRegHandler::LngCaptionEntry(std::string_view caption, std::string_view, bool) {
  if (Utf8Length(Trim(caption)) < 2) return {};
  std::string result = CategoryLookup("Captions", caption);
  // An empty result, as from a variable translated to "", is replaced by the caption.
  return result.empty() ? std::string(caption) : result;
}

std::string TUniRegHandler::LngMenuEntry(std::string_view caption, std::string_view) {
  if (Utf8Length(Trim(caption)) < 2) return {};
  std::string result = CategoryLookup("Menu", caption);
  return result.empty() ? std::string(caption) : result;
}

std::string TUniRegHandler::LngMessageEntry(std::string_view caption, std::string_view, bool) {
  if (Utf8Length(Trim(caption)) < 2) return {};
  return CategoryLookup("Messages", caption);
}

std::string TUniRegHandler::GetLngMsg(std::string_view message, std::string_view) {
  return LngMessageEntry(message);
}

std::string TUniRegHandler::HintEntry(std::string_view caption, std::string_view) {
  if (Utf8Length(Trim(caption)) < 2) return {};
  std::string result = CategoryLookup("Hints", caption);
  // Every '&' is dropped from hints; the other categories keep them.
  std::erase(result, '&');
  return result;
}

std::string TUniRegHandler::LngListEntry(std::string_view caption, std::string_view) {
  // LngReadEntry still returns "" for a caption of fewer than 2 characters.
  return CategoryLookup("Lists", caption);
}

void TUniRegHandler::LngFilesCreate() {
  // Reset first, so a file deleted since the last call is no longer held.
  held_language_.reset();
  held_user_language_.reset();
  if (FileExists(language_file_)) held_language_ = IniFile::Load(language_file_);
  if (FileExists(user_language_file_)) held_user_language_ = IniFile::Load(user_language_file_);
}

void TUniRegHandler::LngFilesDestroy() {
  held_language_.reset();
  held_user_language_.reset();
}

}  // namespace sorrel
