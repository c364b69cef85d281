// TUniRegHandler: the settings and language handler every object carries as `rh`.
//
// Settings side: typed entries in groups (INI sections) of a settings file, whose effective
// name follows FileName, Auto and AppPath. Language side: translations looked up by category
// group and key in the main language file, preferring a per-user language file when one was
// set and existed, with "%:name:" variables filled from group "Main". In debug mode (a file
// "debug.id" in the host program's folder when the handler is made) translations that are
// missing are collected in LanguageFile + ".new" for the translators.
//
// Each operation opens, reads or writes and closes its file, except that LngFilesCreate
// parses both language files once and holds them until LngFilesDestroy. Reads never fail:
// missing files give defaults. Writes that the file system refuses throw Error naming the
// file. One handler belongs to one object and is used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/ini_file.h"

namespace sorrel {

class Env;

class TUniRegHandler {
 public:
  explicit TUniRegHandler(Env& env);

  // ---- Settings file (an empty or blank group means "Common") ----------------------------

  std::string ReadEntry(std::string_view group, std::string_view section,
                        std::string_view default_value);
  // As ReadEntry, with arguments and result in Windows-1252.
  std::string ReadAnsiEntry(std::string_view group, std::string_view section,
                            std::string_view default_value);
  // The value as an integer; the default when the key is missing.
  // Throws ConversionError when the value is not an integer.
  int32_t ReadIntEntry(std::string_view group, std::string_view section, int32_t default_value);
  // True when the value is an integer other than 0 ("0x" for hexadecimal); the default when
  // the key is missing or the value is no integer.
  bool ReadBoolEntry(std::string_view group, std::string_view section, bool default_value);
  void WriteEntry(std::string_view group, std::string_view section, std::string_view entry);
  void WriteIntEntry(std::string_view group, std::string_view section, int32_t entry);
  // Writes "1" or "0".
  void WriteBoolEntry(std::string_view group, std::string_view section, bool entry);

  // LanguageFile := key "LanguageFile" of group "Common", or PathApplication + "ger.lng"
  // when that is empty; returns it.
  std::string GetLanguageFileFromIni();
  // The same for UserLanguageFile and key "UserLanguageFile". Sets the path without
  // setting HasUserIni.
  std::string GetUserLanguageFileFromIni();

  // ---- Translation ------------------------------------------------------------------------

  // The translation of section (its first "&" removed) in group: from the user language
  // file when HasUserIni and it has a non-blank one, else from the main file (where an
  // empty group means "Common"), else default_value. A section of fewer than 2 characters
  // gives "". Without a main language file the default comes back. In debug mode with
  // is_add, a missing translation with a non-empty default is collected in LanguageFile +
  // ".new" unless its group "Handled" names the key; a failed write there throws Error.
  std::string LngReadEntry(std::string_view group, std::string_view section,
                           std::string_view default_value, bool is_add);
  // Category lookups: a caption of fewer than 2 characters (blanks aside) gives "". The
  // caption is looked up in its group with itself as default and one variable is filled in.
  // The extra arguments are accepted for the callers' sake and not used.
  std::string LngCaptionEntry(std::string_view caption, std::string_view value = {},
                              bool is_add = false);  // "Captions"; "" becomes the caption.
  std::string LngMenuEntry(std::string_view caption,
                           std::string_view value = {});  // "Menu"; "" becomes the caption.
  std::string LngMessageEntry(std::string_view caption, std::string_view value = {},
                              bool is_add = false);  // "Messages".
  std::string GetLngMsg(std::string_view message, std::string_view value = {});  // "Messages".
  std::string HintEntry(std::string_view caption,
                        std::string_view value = {});  // "Hints", every "&" removed.
  // "Lists", without a length test of its own.
  std::string LngListEntry(std::string_view caption, std::string_view value = {});
  // Replaces the first variable "%:name:" with the translation of name in group "Main"
  // ("" when there is none). Only one variable is replaced per call.
  std::string LngCheckForVar(std::string_view text);

  // Parses the language files that exist and holds them for the lookups that follow, until
  // LngFilesDestroy. Changes to the files in between are not seen.
  void LngFilesCreate();
  void LngFilesDestroy();

  // ---- Properties -------------------------------------------------------------------------

  // The effective settings file name: as set; with Auto, the program's path with ".ini" in
  // place of its first ".exe" (appended when there is none), file name in lower case; with
  // AppPath, the program folder and the file-name part of the name as set. With Auto or
  // AppPath, a file that exists but cannot be opened for writing is copied into the current
  // working folder (an existing copy is kept) and its bare name is used.
  std::string FileName();
  void SetFileName(std::string name) { file_name_ = std::move(name); }
  bool Auto() const { return auto_; }
  void SetAuto(bool value) { auto_ = value; }
  bool AppPath() const { return app_path_; }
  void SetAppPath(bool value) { app_path_ = value; }
  // "Common" while not set.
  std::string GroupName() const { return group_name_.empty() ? "Common" : group_name_; }
  void SetGroupName(std::string name) { group_name_ = std::move(name); }

  const std::string& LanguageFile() const { return language_file_; }
  void SetLanguageFile(std::string path) { language_file_ = std::move(path); }
  const std::string& UserLanguageFile() const { return user_language_file_; }
  // Sets HasUserIni when the file exists (it is never reset).
  void SetUserLanguageFile(std::string path);
  bool HasUserIni() const { return has_user_ini_; }

  // Debug mode, fixed at creation.
  bool Debug() const { return debug_; }
  // The host program's folder with a trailing path delimiter.
  const std::string& PathApplication() const { return path_application_; }

 private:
  std::string AutoFileName() const;
  // A language value from the held file of that path, or read afresh.
  std::string ReadLanguageValue(const std::optional<IniFile>& held, const std::string& path,
                                std::string_view group, std::string_view key) const;
  void CollectMissing(std::string_view group, std::string_view key,
                      std::string_view default_value);
  std::string CategoryLookup(std::string_view group, std::string_view caption);

  std::string path_application_;
  bool debug_ = false;
  bool has_user_ini_ = false;
  bool auto_ = false;
  bool app_path_ = false;
  std::string file_name_;
  std::string group_name_;
  std::string language_file_;
  std::string user_language_file_;
  std::optional<IniFile> held_language_;
  std::optional<IniFile> held_user_language_;
};

}  // namespace sorrel
