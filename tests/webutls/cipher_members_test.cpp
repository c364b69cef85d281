/*
 * Tests the EnryptString and DecryptString members of TWebUtls, run on a fake environment in a
 * temporary folder. Enciphered text must equal SimpleEncrypt with the system key and must decipher
 * back to the input. Input that is not text or not hex must give empty text. Deciphering must
 * leave one line in the debug log, which the fixture reads back without its time stamps.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "codecs/zt_simple_dec.h"
#include "common/debug_log.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

// The log file is written into dir_, so each test starts with an empty log.
class CipherMembersTest : public ::testing::Test {
 protected:
  CipherMembersTest() : env_(dir_.path(), dir_.path()), web_(env_) {}

  // Wraps a member that takes one argument and answers its result.
  Variant Call(const char* member, Variant str) {
    Args args{std::move(str)};
    return web_.Call(member, args);
  }

  // The debug log's texts without their time stamps.
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    std::istringstream in(testing::ReadFileBytes(dir_.File(kWebUtlsLogName)));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Each line begins with a 20-character time stamp; dropping it leaves only the text the
      // member logged.
      texts.push_back(line.substr(20));
    }
    return texts;
  }

  testing::TempDir dir_;
  testing::FakeEnv env_;
  TWebUtls web_;
};

TEST_F(CipherMembersTest, EncipheredTextsComeBackAndDecipheringIsLogged) {
  const Variant hex = Call("EnryptString", Variant::Text("/srv/docs/Pr\xC3\xBC" "fung.pdf"));
  EXPECT_EQ(hex, Variant::Text(SimpleEncrypt("/srv/docs/Pr\xC3\xBC" "fung.pdf", kSystemCipherKey)));
  EXPECT_EQ(Call("DecryptString", hex), Variant::Text("/srv/docs/Pr\xC3\xBC" "fung.pdf"));
  // A number is enciphered through its text form, so 42 gives the same hex as the text "42".
  EXPECT_EQ(Call("EnryptString", Variant::Int32(42)), Variant::Text(SimpleEncrypt("42", kSystemCipherKey)));
  // Only the DecryptString call is logged, and only once; the two EnryptString calls leave no
  // line.
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"DecryptString: " + hex.AsText()});
}

TEST_F(CipherMembersTest, TextsThatAreNotEncipheredGiveEmptyText) {
  EXPECT_EQ(Call("DecryptString", Variant::Text("not hex")), Variant::Text(""));
  // The argument counts in 8-bit characters: a last "Ä" is one odd character, ignored.
  EXPECT_EQ(Call("DecryptString", Variant::Text("1B\xC3\x84")), Variant::Text("A"));
  // Empty and Null arguments both give empty text rather than an error.
  EXPECT_EQ(Call("DecryptString", Variant::Empty()), Variant::Text(""));
  EXPECT_EQ(Call("EnryptString", Variant::Null()), Variant::Text(""));
}

}  // namespace
}  // namespace sorrel
