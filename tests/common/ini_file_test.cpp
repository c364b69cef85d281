/*
 * Tests IniFile loading and reading, and WriteIniValue and ReadIniValue, against files written
 * byte by byte. It checks how keys, sections, quotes and duplicates are read, and how values are
 * cut. It also covers how Windows-1252 and UTF-8 files, with or without a byte order mark, are
 * read and written back, and where a write puts a new key or section.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/error.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(IniFileTest, ReadRules) {
  TempDir dir;
  const std::string path = dir.File("settings.ini");
  WriteFileBytes(path,
                 "top=before any section\r\n"
                 "[Common]\r\n"
                 "  Plain  =  spaced value  \r\n"
                 "Double=\"  quoted  \"\r\n"
                 "Single='x'\r\n"
                 "OnlyOneQuote=\"open\r\n"
                 "Mixed=\"a'\r\n"
                 "Twice=\"\"inner\"\"\r\n"
                 "Empty=\r\n"
                 "Equals=a=b\r\n"
                 "Dup=first\r\n"
                 "Dup=second\r\n"
                 "no equals sign here\r\n"
                 "[ Größe ]\r\n"
                 "ÄRGER=umlaut key\r\n");
  const IniFile file = IniFile::Load(path);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // Section and key names match without regard to case after trimming. Values are trimmed and lose
  // one pair of matching quotes, while mismatched or lone quotes stay. The first of two equal keys
  // wins, a line without '=' holds no key, and keys above any section sit under the empty section
  // name.
  const Case cases[] = {
      {"Common", "Plain", "spaced value"},  {"COMMON", " plain ", "spaced value"},
      {"Common", "Double", "  quoted  "},   {"Common", "Single", "x"},
      {"Common", "OnlyOneQuote", "\"open"}, {"Common", "Mixed", "\"a'"},
      {"Common", "Twice", "\"inner\""},     {"Common", "Empty", ""},
      {"Common", "Equals", "a=b"},          {"Common", "Dup", "first"},
      {"Common", "Missing", "<default>"},   {"Common", "no equals sign here", "<default>"},
      {"Other", "Plain", "<default>"},      {"größe", "ärger", "umlaut key"},
      {"", "top", "before any section"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.Read(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;
  }
}

TEST(IniFileTest, MissingFileGivesDefaults) {
  TempDir dir;
  const IniFile file = IniFile::Load(dir.File("missing.ini"));
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(file.Read("Common", "Key", "default"), "default");
}

TEST(IniFileTest, ValuesAreCutTo2047Characters) {
  TempDir dir;
  const std::string path = dir.File("long.ini");
  std::string long_umlauts;
  for (int i = 0; i < 2100; ++i) long_umlauts += "ü";
  WriteFileBytes(path,
                 "[S]\nLong=\"" + std::string(3000, 'a') + "\"\nUmlauts=" + long_umlauts + "\n");
  const IniFile file = IniFile::Load(path);
  // The quoted 3000-character value comes back as exactly 2047 a's, so the quotes are removed
  // before the cut; a cut made first would have left a lone opening quote.
  EXPECT_EQ(file.Read("S", "Long", ""), std::string(2047, 'a'));
  // Each ü is two UTF-8 bytes, so 2047 characters come to 4094 bytes.
  EXPECT_EQ(file.Read("S", "Umlauts", ""), long_umlauts.substr(0, 2047 * 2));
}

TEST(IniFileTest, Windows1252FileIsReadAndWrittenBackAsWindows1252) {
  TempDir dir;
  const std::string path = dir.File("ger.lng");
  WriteFileBytes(path,
                 "[Captions]\r\nOpen=\xD6"
                 "ffnen\r\nSize=Gr\xF6\xDF"
                 "e\r\n");
  // A file without a byte order mark is read as Windows-1252, so 0xD6 becomes Ö. Write stores the
  // new value in that encoding with ∑ turned into '?', and the CRLF line ends are kept.
  IniFile file = IniFile::Load(path);
  EXPECT_EQ(file.Read("Captions", "Open", ""), "Öffnen");
  file.Write("Captions", "Close", "Schließen ∑");
  EXPECT_EQ(ReadFileBytes(path),
            "[Captions]\r\nOpen=\xD6"
            "ffnen\r\nSize=Gr\xF6\xDF"
            "e\r\nClose=Schlie\xDF"
            "en ?\r\n");
}

TEST(IniFileTest, ByteOrderMarkOfAWindows1252FileStaysOnSave) {
  TempDir dir;
  const std::string path = dir.File("mixed.lng");
  // The bytes after this byte order mark are not valid UTF-8, so the file is read as Windows-1252
  // and the mark is written back unchanged.
  WriteFileBytes(path, "\xEF\xBB\xBF[S]\nK=\xD6\n");
  IniFile file = IniFile::Load(path);
  EXPECT_EQ(file.Read("S", "K", ""), "Ö");
  file.Write("S", "L", "ß");
  EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF[S]\nK=\xD6\nL=\xDF\n");
}

TEST(IniFileTest, Utf8FileWithByteOrderMark) {
  TempDir dir;
  const std::string path = dir.File("eng.lng");
  // With valid UTF-8 after the mark, the file stays UTF-8 and Ω is written as it is.
  WriteFileBytes(path, "\xEF\xBB\xBF[Captions]\nOpen=Öffnen €\n");
  IniFile file = IniFile::Load(path);
  EXPECT_EQ(file.Read("Captions", "Open", ""), "Öffnen €");
  file.Write("Captions", "Open", "Ω");
  EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF[Captions]\nOpen=Ω\n");
}

TEST(IniFileTest, WriteCreatesFileSectionAndKeyAndKeepsTheRest) {
  TempDir dir;
  const std::string path = dir.File("new.ini");
  WriteIniValue(path, "Common", "LanguageFile", "/opt/ger.lng");
  // A new file gets the section header and the key, each with a CRLF line end.
  EXPECT_EQ(ReadFileBytes(path), "[Common]\r\nLanguageFile=/opt/ger.lng\r\n");

  WriteFileBytes(path, "; comment\r\n[Common]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n");
  WriteIniValue(path, "common", "C", "3");   // New key at the end of its section.
  WriteIniValue(path, "OTHER", "b", " 4 ");  // Existing key keeps its own spelling.
  WriteIniValue(path, "New", "D", "5");      // New section at the end.
  EXPECT_EQ(ReadFileBytes(path),
            "; comment\r\n[Common]\r\nA=1\r\nC=3\r\n\r\n[Other]\r\nB= 4 \r\n\r\n[New]\r\nD=5\r\n");
  // Reading trims the stored ' 4 ' to 4.
  EXPECT_EQ(ReadIniValue(path, "Other", "B", ""), "4");
}

// Which section a line belongs to, as the host's profile routines decide it: only the first
// section of a name counts, and a line that opens a bracket without closing it is no header.
constexpr const char* kSectionsFixture =
    "[Lists]\r\n"
    "A=first\r\n"
    "[Other]\r\n"
    "O=other\r\n"
    "[Unclosed\r\n"
    "U=below the unclosed line\r\n"
    "[ LISTS ]\r\n"
    "A=second\r\n"
    "B=only in the second\r\n"
    "[lists]\r\n"
    "C=only in the third\r\n"
    "[Last]\r\n"
    "L=last\r\n"
    "[Tail\r\n"
    "T=below an unclosed line near the end\r\n"
    "[Open";

TEST(IniFileTest, OnlyTheFirstSectionOfANameIsReadAndUnclosedHeadersOpenNone) {
  TempDir dir;
  const std::string path = dir.File("ger.lng");
  WriteFileBytes(path, kSectionsFixture);
  const IniFile file = IniFile::Load(path);
  // [Unclosed and [Tail open no section, so U and T belong to the sections above them. [ LISTS ]
  // and [lists] repeat the name Lists, and their keys cannot be read.
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Lists", "A", "first"},       {"LISTS", "B", "<default>"},
      {"lists", "C", "<default>"},   {"Other", "O", "other"},
      {"Other", "U", "below the unclosed line"},
      {"Unclosed", "U", "<default>"}, {"Last", "T", "below an unclosed line near the end"},
      {"Tail", "T", "<default>"},    {"Last", "L", "last"},
      {"Open", "L", "<default>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file.Read(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;
  }
}

TEST(IniFileTest, WritesGoToTheFirstSectionOfAName) {
  const struct {
    const char* section;
    const char* key;
    const char* value;
    const char* file_after;
  } cases[] = {
      // A key of the first section is changed where it stands.
      {"lists", "a", "new", "[Lists]\nA=new\n[lists]\nA=second\nB=2\n[Open\n"},
      // A key only the duplicate holds is added to the first; the duplicate keeps its own.
      {"Lists", "B", "new", "[Lists]\nA=first\nB=new\n[lists]\nA=second\nB=2\n[Open\n"},
      // The unclosed line at the end belongs to the duplicate; a new section follows it.
      {"Open", "K", "v", "[Lists]\nA=first\n[lists]\nA=second\nB=2\n[Open\n\n[Open]\nK=v\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("ger.lng");
    // Every case starts from this file, in which [lists] repeats [Lists] and [Open lacks its
    // closing bracket.
    WriteFileBytes(path, "[Lists]\nA=first\n[lists]\nA=second\nB=2\n[Open\n");
    WriteIniValue(path, c.section, c.key, c.value);
    EXPECT_EQ(ReadFileBytes(path), c.file_after) << c.section << "/" << c.key;
    // Each written value reads back from the first section of its name.
    EXPECT_EQ(ReadIniValue(path, c.section, c.key, ""), c.value) << c.section << "/" << c.key;
  }
}

TEST(IniFileTest, FailedWriteNamesTheFile) {
  TempDir dir;
  const std::string path = dir.File("no-such-folder/settings.ini");
  try {
    WriteIniValue(path, "Common", "Key", "value");
    FAIL() << "no error";
  } catch (const Error& e) {
    // A failed write is reported as an Error whose message holds the full path.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace sorrel
