/*
 * Tests the Lng method and the rhLngFile property of TWebUtls through Get, Put and Call. The
 * fixture writes a small language file into a fresh temporary folder. Nothing is looked up until
 * rhLngFile is set, and the file is read after that.
 */
#include <gtest/gtest.h>

#include "frame/boundary_error.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

using testing::WriteFileBytes;

// A WebUtls object and a language file with an umlaut, a variable and a blank translation.
class LanguageMembersTest : public ::testing::Test {
 protected:
  // The file uses CRLF line ends and holds two sections. In Captions, one value contains a %:
  // variable and one is only blanks; the Main section defines that variable.
  LanguageMembersTest() : env_(dir_.path(), dir_.path()), web_(env_) {
    WriteFileBytes(LanguageFile(),
                   "[Captions]\r\nApprove=Genehmigen\r\nWelcome=Grüße von %:Company:\r\n"
                   "Blank=   \r\n[Main]\r\nCompany=Muster GmbH\r\n");
  }

  std::string LanguageFile() const { return dir_.File("ger.lng"); }

  // Calls Lng through the generic Call path with all three arguments as text, as a script would.
  Variant Lng(const char* group, const char* section, const char* default_value) {
    Args args{Variant::Text(group), Variant::Text(section), Variant::Text(default_value)};
    return web_.Call("Lng", args);
  }

  // Members are built in declaration order, so dir_ exists before env_ takes its path and env_
  // exists before web_ takes it.
  testing::TempDir dir_;
  testing::FakeEnv env_;
  TWebUtls web_;
};

TEST_F(LanguageMembersTest, LngFileTellsOnlyWhenTheFileIsMissing) {
  // Before a file is set, reading rhLngFile gives the message with an empty path. An existing file
  // reads as Empty, and a missing one gives the message with its path.
  EXPECT_EQ(web_.Get("rhLngFile"), Variant::Text("Lng File does not exist: "));
  web_.Put("rhLngFile", Variant::Text(LanguageFile()));
  EXPECT_EQ(web_.Get("rhLngFile"), Variant::Empty());
  web_.Put("rhLngFile", Variant::Text(dir_.File("none.lng")));
  EXPECT_EQ(web_.Get("rhLngFile"), Variant::Text("Lng File does not exist: " + dir_.File("none.lng")));
}

TEST_F(LanguageMembersTest, LngLooksUpTheLanguageFile) {
  // Without rhLngFile, Lng returns this message rather than the default argument.
  EXPECT_EQ(Lng("Captions", "Approve", "x"), Variant::Text("Datei nicht vorhanden: "));
  web_.Put("rhLngFile", Variant::Text(LanguageFile()));
  struct Case {
    const char* group;
    const char* section;
    const char* default_value;
    const char* expected;
  };
  for (const Case& c : {
           Case{"Captions", "Approve", "x", "Genehmigen"},
           Case{"CAPTIONS", "&approve", "x", "Genehmigen"},  // names without case, first "&" out
           Case{"Captions", "Welcome", "x", "Grüße von %:Company:"},  // variables stay
           Case{"Captions", "Blank", "dflt", "dflt"},
           Case{"Captions", "Missing", "dflt", "dflt"},
           Case{"Captions", "A", "dflt", ""},  // keys shorter than two characters
       }) {
    EXPECT_EQ(Lng(c.group, c.section, c.default_value), Variant::Text(c.expected)) << c.section;
  }
}

// A Null default does not matter here because the key is found; the call must still accept the
// Null instead of failing.
TEST_F(LanguageMembersTest, NullArgumentsReadAsEmptyText) {
  web_.Put("rhLngFile", Variant::Text(LanguageFile()));
  Args args{Variant::Text("Captions"), Variant::Text("Approve"), Variant::Null()};
  EXPECT_EQ(web_.Call("Lng", args), Variant::Text("Genehmigen")) << "null reads as empty text";
}

}  // namespace
}  // namespace sorrel
