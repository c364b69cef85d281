// The site's config.js as serve answers it: made from the server's options and the demo
// database, and left to a config.js file that a static folder holds.
#include "host/site_config.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "frame/env.h"
#include "host/invoke_server.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kPrefix = "window.SORREL_CONFIG = ";

// The object the script assigns; null when the text is not of that form.
json ConfigOf(const std::string& script) {
  // rfind with position 0 tests for a prefix. The script must start with the assignment and end
  // with ";\n".
  if (script.rfind(kPrefix, 0) != 0 || script.size() < 2 || script.substr(script.size() - 2) != ";\n") {
    return nullptr;
  }
  const std::string text = script.substr(std::string(kPrefix).size());
  // With exceptions off, bad JSON parses to a discarded value, which fails the is_object checks,
  // instead of throwing.
  return json::parse(text.substr(0, text.size() - 2), nullptr, false);
}

TEST(SiteConfigTest, ListsTheDatabasesDocumentsWithTheServersFolderAndUser) {
  testing::TestDatabase database(testing::TestDatabase::Content::kDemo);
  const std::string docs = database.dir().File("docs");
  // conStr is built from the database file, and the document folder gains a trailing "/".
  const json config = ConfigOf(host::SiteConfigScript({{database.file()}, docs, "20150101000000001"}, Env::Default()));
  ASSERT_TRUE(config.is_object());
  EXPECT_EQ(config["conStr"], "Data Source=" + database.file());
  EXPECT_EQ(config["docFolder"], docs + "/");
  EXPECT_EQ(config["userId"], "20150101000000001");
  EXPECT_FALSE(config.contains("databaseError")) << config.dump();
  ASSERT_GE(config["documents"].size(), 2u);
  for (const json& document : config["documents"]) {
    EXPECT_EQ(document["id"].get<std::string>().size(), 17u) << document.dump();
    EXPECT_FALSE(document["name"].get<std::string>().empty()) << document.dump();
  }
  // Documents come in DocumentID order, so the handbook's id is first.
  EXPECT_EQ(config["documents"][0]["id"], "20150201000000001");  // in DocumentID order
  ASSERT_TRUE(config["test"].is_object());
  EXPECT_FALSE(config["test"]["testId"].get<std::string>().empty());
}

TEST(SiteConfigTest, ADatabaseThatCannotBeReadGivesEmptyListsAndItsMessage) {
  testing::TempDir dir;
  const std::string missing = dir.File("missing.db");
  // An empty folder stays "" with no slash added.
  const json config = ConfigOf(host::SiteConfigScript({{missing}, "", ""}, Env::Default()));
  ASSERT_TRUE(config.is_object());
  EXPECT_EQ(config["documents"], json::array());
  EXPECT_TRUE(config["test"].is_null());
  EXPECT_FALSE(config.value("databaseError", "").empty());
  EXPECT_EQ(config["docFolder"], "");
  EXPECT_FALSE(fs::exists(missing));  // reading the list never creates a database

  // With no databases the string is empty. A first entry that is already a connection string is
  // answered unchanged, and later entries do not count.
  EXPECT_EQ(host::SiteConnectionString({}), "");
  EXPECT_EQ(host::SiteConnectionString({"DSN=ulx;UID=a", missing}), "DSN=ulx;UID=a");
  // config.js goes to any browser: a password stays on the server.
  const json with_password = ConfigOf(host::SiteConfigScript({{"DSN=ulx;UID=a;PWD=secret"}, "", ""}, Env::Default()));
  EXPECT_EQ(with_password["conStr"], "");
  EXPECT_EQ(with_password.dump().find("secret"), std::string::npos);
  EXPECT_FALSE(with_password.value("databaseError", "").empty());
}

// Served at /config.js beside the site; a config.js of a static folder wins.
TEST(SiteConfigTest, ServeAnswersConfigJsUnlessAStaticFolderHoldsOne) {
  testing::TestDatabase database(testing::TestDatabase::Content::kDemo);
  const std::string site = database.dir().File("site");
  const std::string own = database.dir().File("own");
  fs::create_directories(site);
  fs::create_directories(own);
  std::ofstream(own + "/config.js") << "window.SORREL_CONFIG = {\"own\": true};\n";

  // The own folder is listed after the site folder, and its config.js is still answered in place
  // of the generated one.
  for (const bool with_own_file : {false, true}) {
    host::ServeOptions options;
    // Port 0 lets Bind pick a free port and answer it.
    options.port = 0;
    options.threads = 2;
    options.databases = {database.file()};
    options.static_folders = {site};
    if (with_own_file) options.static_folders.push_back(own);
    options.site_user = "20150101000000001";
    std::ostringstream log;
    host::InvokeServer server(options, Env::Default(), log);
    const int port = server.Bind();
    auto running = std::async(std::launch::async, [&server] { server.Run(); });
    httplib::Client client("127.0.0.1", port);
    const httplib::Result result = client.Get("/config.js");
    // The server is stopped and waited for before any ASSERT. An ASSERT returning early would
    // leave the async future's destructor waiting on a Run that never ends.
    server.Stop();
    running.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const json config = ConfigOf(result->body);
    if (with_own_file) {
      // The own file passes ConfigOf because it has the same prefix and ";\n" ending.
      EXPECT_EQ(config, json({{"own", true}}));
    } else {
      EXPECT_EQ(result->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
      EXPECT_EQ(config["userId"], "20150101000000001");
      EXPECT_FALSE(config["documents"].empty());
    }
  }
}

}  // namespace
}  // namespace sorrel
