/*
 * Unit tests of TWebUtls through its generic Get, Put and Call members, with a FakeEnv rooted in a
 * fresh temporary folder. BoundaryCode turns the BoundaryError a member throws into its HRESULT,
 * and checks the source and interface id on every failure. A last group checks the table of stored
 * procedure designs without an object.
 */
#include "webutls/web_utls.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "frame/error.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "webutls/web_utls_design.h"

namespace sorrel {
namespace {

class WebUtlsTest : public ::testing::Test {
 protected:
  WebUtlsTest() : env_(dir_.path(), dir_.path()), web_(env_) {}

  // Returns 0 when the call does not throw, so a test expecting a failure compares against a code
  // and never sees 0.
  int32_t BoundaryCode(const std::function<void()>& call) {
    try {
      call();
    } catch (const BoundaryError& e) {
      EXPECT_EQ(e.source(), "Sorrel.WebUtls");
      EXPECT_EQ(e.interface_id(), "{20261B76-AFA4-4F55-B2F4-18FBA67EE3A7}");
      // Kept so a test can look into the message after the code is compared.
      last_description_ = e.description();
      return e.hresult();
    }
    return 0;
  }

  Variant CallInfo(Variant what) {
    Args args{std::move(what)};
    return web_.Call("Info", args);
  }

  testing::TempDir dir_;
  testing::FakeEnv env_;
  TWebUtls web_;
  std::string last_description_;
};

TEST_F(WebUtlsTest, NewObjectHoldsEmptyTexts) {
  EXPECT_EQ(web_.Get("ErrMsg"), Variant::Text(""));
  for (const char* property : {"userid", "ConStr", "DocumentID"}) {
    EXPECT_EQ(web_.Get(property), Variant::Text("")) << property;
  }
}

// Put converts userid to text, and the property name is matched without regard to case. Null
// becomes "", while ErrMsg keeps the Double. The write to ip goes through, but reading it fails as
// an unknown member.
TEST_F(WebUtlsTest, PropertiesStoreTextAndErrMsgKeepsItsVariant) {
  web_.Put("USERID", Variant::Int32(42));
  EXPECT_EQ(web_.Get("userid"), Variant::Text("42"));
  web_.Put("DocumentID", Variant::Null());
  EXPECT_EQ(web_.Get("DocumentID"), Variant::Text(""));
  web_.Put("ErrMsg", Variant::Double(2.5));
  EXPECT_EQ(web_.Get("ErrMsg"), Variant::Double(2.5));
  web_.Put("ip", Variant::Text("10.0.0.1"));
  EXPECT_EQ(BoundaryCode([&] { web_.Get("ip"); }), kDispEMemberNotFound);
}

// The connection string is only stored by Put. It is tried at the first statement, which then
// fails, and no folder is created for its path.
TEST_F(WebUtlsTest, WrongConnectionStringIsAcceptedAndReadBack) {
  const std::string wrong = "Data Source=" + dir_.path() + "no/such/folder/x.db;Password=geheim";
  web_.Put("ConStr", Variant::Text(wrong));
  EXPECT_EQ(web_.Get("ConStr"), Variant::Text(wrong));
  // The object tries the string only at its first statement.
  Args none;
  EXPECT_NE(BoundaryCode([&] { web_.Call("GetActionApprove", none); }), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "no")) << "nothing is made for it";
}

// Ids must be 17 characters: 16 for the user or 18 for the document fail. When both are bad, the
// DocumentID message is the one left in ErrMsg. A passing check leaves ErrMsg untouched.
TEST_F(WebUtlsTest, CheckIDsReportsTheLastBadIdentifier) {
  const std::string valid = "20150101000000001";
  const struct {
    std::string user, doc;
    bool ok;
    std::string message;
  } cases[] = {
      {valid, valid, true, "unchanged"},
      {"1234567890123456", valid, false, "Ungültige UserID :1234567890123456"},
      {valid, "201501010000000012", false, "Ungültige DocumentID:201501010000000012"},
      {"short", "", false, "Ungültige DocumentID:"},
  };
  for (const auto& c : cases) {
    web_.Put("ErrMsg", Variant::Text("unchanged"));
    web_.Put("userid", Variant::Text(c.user));
    web_.Put("DocumentID", Variant::Text(c.doc));
    EXPECT_EQ(web_.CheckIDs(), c.ok) << c.user << "/" << c.doc;
    EXPECT_EQ(web_.Get("ErrMsg"), Variant::Text(c.message));
  }
}

// Info(1) gives the registered server file and accepts the selector as Int32, text or Double.
// Info(2) gives the file's modification day as YYYYMMDD. Other numbers and Null give an empty
// Variant, and text that is not a number fails.
TEST_F(WebUtlsTest, InfoGivesTheServerFileAndItsDate) {
  const std::string file = dir_.File("Sorrel.so");
  testing::WriteFileBytes(file, "x");
  std::tm local{};
  local.tm_year = 2015 - 1900;
  // tm_mon counts from 0, so 1 reads back as month 02. Noon, with tm_isdst -1 letting mktime
  // choose daylight saving, keeps the local day stable.
  local.tm_mon = 1;
  local.tm_mday = 4;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const utimbuf times{std::mktime(&local), std::mktime(&local)};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  env_.SetServerFile("SORREL.WEBUTLS", file);

  EXPECT_EQ(CallInfo(Variant::Int32(1)), Variant::Text(file));
  EXPECT_EQ(CallInfo(Variant::Text("1")), Variant::Text(file));
  EXPECT_EQ(CallInfo(Variant::Double(1.0)), Variant::Text(file));
  EXPECT_EQ(CallInfo(Variant::Int32(2)), Variant::Text("20150204"));
  EXPECT_EQ(CallInfo(Variant::Int32(3)), Variant());
  EXPECT_EQ(CallInfo(Variant::Null()), Variant());
  EXPECT_EQ(BoundaryCode([&] { CallInfo(Variant::Text("eins")); }), kEUnexpected);
}

// Unregistered, Info(1) is only "" while Info(2) fails. A registered path to a missing file also
// fails, and the message names that file.
TEST_F(WebUtlsTest, InfoDateFailsAtTheBoundaryWithoutAFile) {
  EXPECT_EQ(CallInfo(Variant::Int32(1)), Variant::Text("")) << "not registered";
  EXPECT_EQ(BoundaryCode([&] { CallInfo(Variant::Int32(2)); }), kEUnexpected);
  env_.SetServerFile("sorrel.WebUtls", dir_.File("gone.so"));
  EXPECT_EQ(BoundaryCode([&] { CallInfo(Variant::Int32(2)); }), kEUnexpected);
  EXPECT_NE(last_description_.find("gone.so"), std::string::npos) << last_description_;
}

TEST_F(WebUtlsTest, AMemberCalledWithTheWrongArgumentCountFailsAtTheBoundary) {
  Args none;
  EXPECT_EQ(BoundaryCode([&] { web_.Call("GetThumbnail", none); }), kDispEBadParamCount);
}

// The design table has 13 entries, looked up by component name. Each parameter records its name,
// type, size and direction, and a size of 0 means no limit. Every parameter starts Null and as
// input.
TEST(WebUtlsDesignTest, ThirteenProceduresWithTheirDeclaredParameters) {
  const auto& designs = WebUtlsProcedureDesigns();
  ASSERT_EQ(designs.size(), 13u);
  const ProcedureDesign& check_in = WebUtlsProcedureDesign("spDocCheckIn");
  EXPECT_EQ(check_in.procedure, "uspDocumentCheckIn_3;1");
  ASSERT_EQ(check_in.params.size(), 5u);
  EXPECT_EQ(check_in.params[1].name, "@CheckInPublished");
  EXPECT_EQ(check_in.params[1].type, db::ParamType::kTinyInt);
  EXPECT_EQ(check_in.params[3].size, 3000);
  EXPECT_EQ(check_in.declared_columns.size(), 6u);
  const ProcedureDesign& comment = WebUtlsProcedureDesign("spDocumentComment");
  EXPECT_EQ(comment.params[3].name, "@comment");
  EXPECT_EQ(comment.params[3].size, 0) << "no length limit";
  for (const ProcedureDesign& design : designs) {
    for (const db::ParamInfo& param : design.params) {
      EXPECT_TRUE(param.value.IsNull()) << design.component << " " << param.name;
      EXPECT_EQ(param.direction, db::ParamDirection::kInput);
    }
  }
}

}  // namespace
}  // namespace sorrel
