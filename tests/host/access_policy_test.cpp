// The guards of serve: which databases and places a step may name.
#include "host/access_policy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "frame/object_registry.h"
#include "host/resolved_path.h"
#include "support/temp_dir.h"

namespace sorrel {
namespace {

namespace fs = std::filesystem;
using host::AccessPolicy;
using host::StepRefused;

class AccessPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.File("root/docs"));
    fs::create_directories(dir_.File("outside"));
    testing::WriteFileBytes(dir_.File("demo.db"), "");
    testing::WriteFileBytes(dir_.File("outside/secret.txt"), "x");
    fs::create_directory_symlink(dir_.File("outside"), dir_.File("root/docs/escape"));
    fs::create_symlink(dir_.File("outside/secret.txt"), dir_.File("root/secret-link.txt"));
    fs::create_symlink(dir_.File("root/loop"), dir_.File("root/loop"));
    fs::create_symlink(dir_.File("demo.db"), dir_.File("root/alias.db"));
  }

  AccessPolicy Policy() {
    return AccessPolicy({dir_.File("demo.db"), "Driver={ODBC Driver 18};Server=db1;Database=ulx"},
                        {dir_.File("root")});
  }

  testing::TempDir dir_;
};

TEST_F(AccessPolicyTest, PlacesInsideARootPassAndOthersAreRefused) {
  const std::string root = dir_.File("root");
  struct Case {
    std::string path;
    bool prefix;
    bool allowed;
  };
  const Case cases[] = {
      {root + "/docs/", true, true},
      {root + "/docs/draft-", true, true},
      {root + "/docs/..", true, true},             // files "..Name.ext" beside docs/
      {root + "/docs/new/deeper/", false, true},   // folders the member will create
      {root, false, true},
      {root + "/docs/../../outside/", true, false},
      {root + "/docs/new/../../../outside/x", false, false},
      {root + "/docs/escape/", true, false},       // a link to a folder outside
      {root + "/docs/escape/../docs/", true, false},  // ".." after a link leaves from its target
      {root + "/secret-link.txt", false, false},   // a link to a file outside
      {root + "/loop/x", false, false},
      {root + "x/", true, false},                   // a sibling that shares the prefix
      {"/etc/passwd", false, false},
      {"", true, false},                            // the current folder
      {root + "/docs/escape" + std::string(1, '\0') + "/../", false, false},  // cut short by a NUL
      {root + "/docs/a\nb", false, false},
  };
  // A path that begins with the root as named is resolved from the root on; other spellings
  // of the root make every path resolve from "/": the same answers either way.
  for (const std::string& root_name : {root, root + "/", dir_.File("outside/../root")}) {
    AccessPolicy policy({}, {root_name});
    for (const Case& c : cases) {
      if (c.allowed) {
        EXPECT_NO_THROW(policy.CheckPlace(c.path, c.prefix)) << root_name << " " << c.path;
      } else {
        EXPECT_THROW(policy.CheckPlace(c.path, c.prefix), StepRefused) << root_name << " " << c.path;
      }
    }
  }
}

TEST_F(AccessPolicyTest, OnlyTheNamedDatabasesPass) {
  AccessPolicy policy = Policy();
  const std::string allowed[] = {
      "Data Source=" + dir_.File("demo.db"),
      "Provider=SQLite; Data Source=\"" + dir_.File("root/../demo.db") + "\"",
      "Data Source=" + dir_.File("root/alias.db"),  // the same file through a link
      "database=ulx;server=db1;DRIVER={ODBC Driver 18}",
      "",
  };
  for (const std::string& text : allowed) EXPECT_NO_THROW(policy.CheckDatabase(text)) << text;
  const std::string refused[] = {
      "Data Source=" + dir_.File("other.db"),
      "Data Source=file:" + dir_.File("demo.db"),
      "Provider=Other;Data Source=" + dir_.File("demo.db"),
      "Driver={ODBC Driver 18};Server=db2;Database=ulx",
      "Driver={ODBC Driver 18};Server=db1;Database=ulx;Uid=sa",
      "Data Source=" + dir_.File("demo.db") + std::string(1, '\0') + "x",
  };
  for (const std::string& text : refused) EXPECT_THROW(policy.CheckDatabase(text), StepRefused) << text;
}

TEST_F(AccessPolicyTest, RefusalsNameNoPassword) {
  try {
    Policy().CheckDatabase("Driver=x;Server=db9;Pwd=geheim");
    FAIL();
  } catch (const StepRefused& e) {
    EXPECT_EQ(std::string(e.what()).find("geheim"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("not one this server was started with"), std::string::npos);
  }
}

TEST_F(AccessPolicyTest, NothingNamedAllowsNothing) {
  AccessPolicy policy({}, {});
  EXPECT_THROW(policy.CheckDatabase("Data Source=" + dir_.File("demo.db")), StepRefused);
  EXPECT_THROW(policy.CheckPlace(dir_.File("root/docs/"), true), StepRefused);
}

TEST_F(AccessPolicyTest, ARootMustBeAFolder) {
  EXPECT_THROW(AccessPolicy({}, {dir_.File("missing")}), std::runtime_error);
}

TEST_F(AccessPolicyTest, RelativePathsStartAtTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_.File("root"));
  EXPECT_EQ(host::ResolvePath("docs/../docs/x"), fs::canonical(dir_.File("root")) / "docs" / "x");
  fs::current_path(before);
}

}  // namespace
}  // namespace sorrel
