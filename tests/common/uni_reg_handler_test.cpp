/*
 * Checks the settings and translation handler against real files in a temporary folder, with a
 * fake environment whose host folder lies inside it. Translations come from a main language file,
 * and from a user language file when one exists, which wins unless its value is blank. Captions
 * are looked up without their ampersand, quoted values are unquoted, and one %:Name: variable is
 * filled from group Main. In debug mode, read from a debug.id file when the handler is created,
 * missing translations are appended to a .new file beside the main language file. Settings go
 * through a separate INI file whose effective name depends on the app-path and auto flags.
 */
#include "common/uni_reg_handler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "frame/error.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// A host folder and a language folder in a temporary folder.
class HandlerTest : public ::testing::Test {
 protected:
  // The environment gets the host folder and the temporary folder; creating the host folder up
  // front lets SwitchOnDebugMode write its marker there.
  HandlerTest() : env_(dir_.File("host"), dir_.path()) { fs::create_directory(dir_.File("host")); }

  std::string HostFile(const std::string& name) const { return dir_.File("host/" + name); }
  // Only handlers created after this call see debug mode, since the marker is read once at
  // creation.
  void SwitchOnDebugMode() { WriteFileBytes(HostFile("debug.id"), ""); }

  // The main language file in Windows-1252, as the translators' tools save it.
  std::string WriteGermanLanguageFile() {
    // CRLF line ends and single-byte accented letters, one entry per lookup rule; the literals are
    // split after each \x escape so the following letters are not taken as more hex digits.
    const std::string path = dir_.File("ger.lng");
    WriteFileBytes(path,
                   "[Captions]\r\n"
                   "Open=\xD6"
                   "ffnen\r\n"
                   "Quoted=\"  Mit Leer  \"\r\n"
                   "Var=Datei %:Product: \xF6"
                   "ffnen\r\n"
                   "NoVar=x %:Nothing: y\r\n"
                   "TwoVars=%:Product: und %:Product:\r\n"
                   "Unclosed=a %:b\r\n"
                   "AllVar=%:Nothing:\r\n"
                   "[Hints]\r\n"
                   "Save=&Speichern && schlie\xDF"
                   "en\r\n"
                   "[Messages]\r\n"
                   "Saved=Gespeichert\r\n"
                   "[Lists]\r\n"
                   "Status=Entwurf,Freigegeben\r\n"
                   "[Common]\r\n"
                   "Key=main common\r\n"
                   "[Main]\r\n"
                   "Product=Sorrel\r\n");
    return path;
  }

  testing::TempDir dir_;
  testing::FakeEnv env_;
};

TEST_F(HandlerTest, CreationReadsFolderAndDebugMarker) {
  TUniRegHandler plain(env_);
  // A new handler reports the host folder with a trailing separator, no debug mode, no user file
  // and the group Common.
  EXPECT_EQ(plain.PathApplication(), dir_.File("host/"));
  EXPECT_FALSE(plain.Debug());
  EXPECT_FALSE(plain.HasUserIni());
  EXPECT_EQ(plain.GroupName(), "Common");
  SwitchOnDebugMode();
  EXPECT_TRUE(TUniRegHandler(env_).Debug());
  EXPECT_FALSE(plain.Debug());  // Read once, at creation.
}

TEST_F(HandlerTest, TranslationsFromAWindows1252File) {
  TUniRegHandler rh(env_);
  rh.SetLanguageFile(WriteGermanLanguageFile());
  struct Case {
    const char* caption;
    const char* expected;
  };
  const Case captions[] = {
      {"A", ""},                   // Too short for a lookup, not even the caption.
      {"  A ", ""},                // Blanks do not count.
      {"&Open", "Öffnen"},         // The key is looked up without its ampersand.
      {"&Missing", "&Missing"},    // No translation: the caption, ampersand and all.
      {"Quoted", "  Mit Leer  "},  // Quotes stripped, blanks inside them kept.
      {"Var", "Datei Sorrel öffnen"},
      {"NoVar", "x  y"},                     // A missing variable becomes "".
      {"TwoVars", "Sorrel und %:Product:"},  // One variable per call.
      {"Unclosed", "a %:b"},
      {"AllVar", "AllVar"},  // Empty after the variable: the caption.
  };
  // Each caption is checked on its own, with the caption printed on failure so a broken rule is
  // easy to spot.
  for (const Case& c : captions) EXPECT_EQ(rh.LngCaptionEntry(c.caption), c.expected) << c.caption;

  // Hints drop both the single ampersand and the doubled one, so "&Speichern && ..." becomes
  // "Speichern  ..." with two blanks left in the middle.
  EXPECT_EQ(rh.HintEntry("Save"), "Speichern  schließen");
  EXPECT_EQ(rh.LngMessageEntry("Saved"), "Gespeichert");
  // When the message exists, GetLngMsg returns it and does not use its second argument.
  EXPECT_EQ(rh.GetLngMsg("Saved", "ignored"), "Gespeichert");
  EXPECT_EQ(rh.LngMessageEntry("X"), "");
  // The file has no Menu group, so the caption comes back unchanged, ampersand included.
  EXPECT_EQ(rh.LngMenuEntry("&Open"), "&Open");  // Group "Menu" has no translation.
  EXPECT_EQ(rh.LngListEntry("Status"), "Entwurf,Freigegeben");
  // A blank group name means Common, and both group and key match regardless of case.
  EXPECT_EQ(rh.LngReadEntry("  ", "Key", "default", false), "main common");
  EXPECT_EQ(rh.LngReadEntry("captions", "OPEN", "default", false), "Öffnen");
}

TEST_F(HandlerTest, TranslationsFromAUtf8File) {
  TUniRegHandler rh(env_);
  rh.SetLanguageFile(dir_.File("eng.lng"));
  // A UTF-8 file with LF line ends and a non-ASCII key is read as well, and its multi-byte
  // characters come back unchanged.
  WriteFileBytes(rh.LanguageFile(), "[Captions]\nÄnderung=Change € ∑\n");
  EXPECT_EQ(rh.LngCaptionEntry("&Änderung"), "Change € ∑");
}

TEST_F(HandlerTest, MissingLanguageFileGivesDefaults) {
  TUniRegHandler rh(env_);
  rh.SetLanguageFile(dir_.File("missing.lng"));
  EXPECT_EQ(rh.LngCaptionEntry("&Open"), "&Open");
  // With is_add true and no file, the default is returned, but a one-letter key still gives an
  // empty string, as captions do.
  EXPECT_EQ(rh.LngReadEntry("Captions", "Open", "Def", true), "Def");
  EXPECT_EQ(rh.LngReadEntry("Captions", "O", "Def", true), "");
}

TEST_F(HandlerTest, UserLanguageFileComesFirstUnlessBlank) {
  TUniRegHandler rh(env_);
  rh.SetLanguageFile(WriteGermanLanguageFile());
  // A user file that does not exist leaves HasUserIni false; an existing one sets it.
  rh.SetUserLanguageFile(dir_.File("missing-user.lng"));
  EXPECT_FALSE(rh.HasUserIni());

  const std::string user = dir_.File("user.lng");
  // The user file has a key before any group, a blank Open, a Quoted override and its own Common.
  WriteFileBytes(user,
                 "Key=user top\r\n"
                 "[Captions]\r\nOpen=   \r\nQuoted=Benutzer\r\n"
                 "[Common]\r\nKey=user common\r\n");
  rh.SetUserLanguageFile(user);
  EXPECT_TRUE(rh.HasUserIni());
  EXPECT_EQ(rh.LngCaptionEntry("&Open"), "Öffnen");  // Blank in the user file: main file.
  EXPECT_EQ(rh.LngCaptionEntry("Quoted"), "Benutzer");
  // An empty group reads the user file's group "" but the main file's "Common".
  EXPECT_EQ(rh.LngReadEntry("", "Key", "default", false), "user top");
  // Rewriting the user file changes the answer, so the user file is read again on each lookup;
  // with no top-level key the main file's Common is used, not the user file's.
  WriteFileBytes(user, "[Common]\r\nKey=user common\r\n");
  EXPECT_EQ(rh.LngReadEntry("", "Key", "default", false), "main common");

  rh.SetUserLanguageFile(dir_.File("missing-user.lng"));
  EXPECT_TRUE(rh.HasUserIni());  // Never reset.
}

TEST_F(HandlerTest, HeldLanguageFilesAreReadOnce) {
  TUniRegHandler rh(env_);
  rh.SetLanguageFile(dir_.File("ger.lng"));
  WriteFileBytes(rh.LanguageFile(), "[Captions]\nOpen=Alt\n");
  // LngFilesCreate reads and keeps the files, so later edits on disk are ignored until
  // LngFilesDestroy drops them and lookups read from disk again.
  rh.LngFilesCreate();
  WriteFileBytes(rh.LanguageFile(), "[Captions]\nOpen=Neu\n");
  EXPECT_EQ(rh.LngCaptionEntry("Open"), "Alt");
  rh.LngFilesDestroy();
  EXPECT_EQ(rh.LngCaptionEntry("Open"), "Neu");
}

TEST_F(HandlerTest, DebugModeCollectsMissingTranslations) {
  SwitchOnDebugMode();
  TUniRegHandler rh(env_);
  rh.SetLanguageFile(WriteGermanLanguageFile());
  // The collection file is the language file name plus ".new"; keys listed with a non-blank value
  // under its Handled group are not collected again.
  const std::string collection = rh.LanguageFile() + ".new";
  WriteFileBytes(collection, "[Handled]\r\nDone=1\r\nBlank= \r\n");

  EXPECT_EQ(rh.LngCaptionEntry("&Print"), "&Print");
  EXPECT_EQ(rh.LngCaptionEntry("Done"), "Done");    // Handled: not collected.
  EXPECT_EQ(rh.LngCaptionEntry("Blank"), "Blank");  // A blank "Handled" entry counts as none.
  EXPECT_EQ(rh.LngCaptionEntry("NoVar"), "x  y");   // Missing variables are never collected.
  EXPECT_EQ(rh.LngReadEntry("Captions", "Quiet", "Still", false), "Still");  // Not is_add.
  EXPECT_EQ(rh.LngReadEntry("", "Empty", "", true), "");                     // No default.
  // The existing content is kept, followed by a blank line and a Captions group. It maps each
  // collected key, without its ampersand, to the caption as passed. Only Print and Blank qualify:
  // Done is handled, NoVar has a translation, and the two LngReadEntry calls lack is_add or a
  // default.
  EXPECT_EQ(ReadFileBytes(collection),
            "[Handled]\r\nDone=1\r\nBlank= \r\n\r\n[Captions]\r\nPrint=&Print\r\nBlank=Blank\r\n");
}

TEST_F(HandlerTest, NoCollectionOutsideDebugMode) {
  TUniRegHandler rh(env_);
  rh.SetLanguageFile(WriteGermanLanguageFile());
  EXPECT_EQ(rh.LngCaptionEntry("&Print"), "&Print");
  EXPECT_FALSE(fs::exists(rh.LanguageFile() + ".new"));
}

TEST_F(HandlerTest, FailedCollectionWriteFailsTheLookup) {
  SwitchOnDebugMode();
  TUniRegHandler rh(env_);
  rh.SetLanguageFile(WriteGermanLanguageFile());
  // A directory where the collection file belongs makes the write fail, and the lookup throws
  // Error instead of returning the caption.
  fs::create_directory(rh.LanguageFile() + ".new");  // Cannot be written as a file.
  EXPECT_THROW(rh.LngCaptionEntry("&Print"), Error);
  EXPECT_EQ(rh.LngCaptionEntry("&Open"), "Öffnen");  // Found translations write nothing.
}

TEST_F(HandlerTest, SettingsEntries) {
  TUniRegHandler rh(env_);
  // A blank group writes to Common, groups are separated by a blank line with CRLF line ends, and
  // booleans are stored as 1 and 0; reads ignore case, and a value that is no number throws
  // ConversionError rather than giving the default.
  rh.SetFileName(dir_.File("settings.ini"));
  EXPECT_EQ(rh.ReadEntry("", "Key", "default"), "default");
  rh.WriteEntry(" ", "Key", "value");
  rh.WriteIntEntry("Numbers", "Count", -12);
  rh.WriteBoolEntry("Numbers", "On", true);
  rh.WriteBoolEntry("Numbers", "Off", false);
  EXPECT_EQ(ReadFileBytes(rh.FileName()),
            "[Common]\r\nKey=value\r\n\r\n[Numbers]\r\nCount=-12\r\nOn=1\r\nOff=0\r\n");
  EXPECT_EQ(rh.ReadEntry("common", "KEY", ""), "value");
  EXPECT_EQ(rh.ReadIntEntry("Numbers", "Count", 0), -12);
  EXPECT_EQ(rh.ReadIntEntry("Numbers", "Missing", 7), 7);
  EXPECT_THROW(rh.ReadIntEntry("Common", "Key", 0), ConversionError);
}

TEST_F(HandlerTest, ReadBoolEntry) {
  TUniRegHandler rh(env_);
  rh.SetFileName(dir_.File("settings.ini"));
  WriteFileBytes(rh.FileName(),
                 "[Common]\nYes=yes\nTwo=2\nHexZero=0x0\nHex=0x10\nZero=0\nEmpty=\n");
  struct Case {
    const char* key;
    bool default_value;
    bool expected;
  };
  // A numeric value decides: 0 and 0x0 give false, 2 and 0x10 give true. The word "yes", an empty
  // value and a missing key return the default, as the Yes rows with true and false show.
  const Case cases[] = {
      {"Yes", true, true},      {"Yes", false, false},   {"Two", false, true},
      {"HexZero", true, false}, {"Hex", false, true},    {"Zero", true, false},
      {"Empty", true, true},    {"Missing", true, true}, {"Missing", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rh.ReadBoolEntry("", c.key, c.default_value), c.expected) << c.key;
  }
}

TEST_F(HandlerTest, ReadAnsiEntryWorksInWindows1252) {
  TUniRegHandler rh(env_);
  rh.SetFileName(dir_.File("settings.ini"));
  // The file holds UTF-8 text, while ReadAnsiEntry takes its key and default as single-byte text
  // and returns the value the same way; a missing key returns the default unchanged.
  WriteFileBytes(rh.FileName(), "[Common]\nGröße=Maß\n");
  EXPECT_EQ(rh.ReadAnsiEntry("Common",
                             "Gr\xF6\xDF"
                             "e",
                             ""),
            "Ma\xDF");
  EXPECT_EQ(rh.ReadAnsiEntry("Common", "Missing",
                             "d\xE9"
                             "faut"),
            "d\xE9"
            "faut");
}

TEST_F(HandlerTest, SettingsWithoutFileName) {
  TUniRegHandler rh(env_);
  // Without a file name reads fall back to the default, but a write throws Error.
  EXPECT_EQ(rh.ReadEntry("Common", "Key", "default"), "default");
  EXPECT_THROW(rh.WriteEntry("Common", "Key", "value"), Error);
}

TEST_F(HandlerTest, LanguageFileNamesFromTheSettings) {
  TUniRegHandler rh(env_);
  rh.SetFileName(dir_.File("settings.ini"));
  // With no entries, both language file names default to ger.lng in the host folder. Writing
  // LanguageFile also changes LanguageFile(), while a named user file that does not exist leaves
  // HasUserIni false.
  EXPECT_EQ(rh.GetLanguageFileFromIni(), HostFile("ger.lng"));
  EXPECT_EQ(rh.GetUserLanguageFileFromIni(), HostFile("ger.lng"));
  rh.WriteEntry("Common", "LanguageFile", "/srv/eng.lng");
  rh.WriteEntry("Common", "UserLanguageFile", "/srv/anna.lng");
  EXPECT_EQ(rh.GetLanguageFileFromIni(), "/srv/eng.lng");
  EXPECT_EQ(rh.LanguageFile(), "/srv/eng.lng");
  EXPECT_EQ(rh.GetUserLanguageFileFromIni(), "/srv/anna.lng");
  EXPECT_FALSE(rh.HasUserIni());
}

TEST_F(HandlerTest, EffectiveSettingsFileName) {
  TUniRegHandler rh(env_);
  // The name is used as set until SetAppPath(true) moves it into the host folder; SetAuto(true)
  // then derives the name, expected as common_tests.ini in the host folder.
  rh.SetFileName("/etc/sorrel/Settings.ini");
  EXPECT_EQ(rh.FileName(), "/etc/sorrel/Settings.ini");
  rh.SetAppPath(true);
  EXPECT_EQ(rh.FileName(), HostFile("Settings.ini"));
  rh.SetAuto(true);
  const std::string automatic = rh.FileName();
  EXPECT_EQ(fs::path(automatic).parent_path(), fs::path(HostFile("")).parent_path());
  EXPECT_TRUE(automatic.ends_with(".ini")) << automatic;
  EXPECT_EQ(automatic, HostFile("common_tests.ini"));
}

TEST_F(HandlerTest, ReadOnlySettingsFileIsUsedAsACopyInTheWorkingFolder) {
  TUniRegHandler rh(env_);
  rh.SetAppPath(true);
  rh.SetFileName("app.ini");
  WriteFileBytes(HostFile("app.ini"), "[Common]\nKey=shipped\n");
  // The probe opens the file for update, and if that still succeeds, as for a superuser, the
  // read-only case cannot be tested, so the test is skipped.
  fs::permissions(HostFile("app.ini"), fs::perms::owner_read | fs::perms::group_read);
  if (std::FILE* probe = std::fopen(HostFile("app.ini").c_str(), "r+b")) {
    std::fclose(probe);
    GTEST_SKIP() << "the file stays writable for this user (root)";
  }
  // Switches the current folder for the rest of the test and restores it in the destructor, so
  // later tests run in the usual folder.
  struct WorkingFolder {
    explicit WorkingFolder(const std::string& folder) : previous(fs::current_path()) {
      fs::create_directory(folder);
      fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(previous); }
    fs::path previous;
  } working_folder(dir_.File("work"));

  // The relative name is kept and the first read sees the shipped value; after the write, reads
  // see "local" while the shipped file keeps its exact bytes.
  EXPECT_EQ(rh.FileName(), "app.ini");
  EXPECT_EQ(rh.ReadEntry("Common", "Key", ""), "shipped");
  rh.WriteEntry("Common", "Key", "local");
  EXPECT_EQ(rh.ReadEntry("Common", "Key", ""), "local");
  EXPECT_EQ(ReadFileBytes(HostFile("app.ini")), "[Common]\nKey=shipped\n");
  // An existing copy is not overwritten by the next operation.
  EXPECT_EQ(rh.ReadEntry("Common", "Key", ""), "local");
}

}  // namespace
}  // namespace sorrel
