/*
 * Builds config.js as a JSON object assigned to window.SORREL_CONFIG. The mode, connection string
 * and document folder come from the settings. When a usable connection string exists, the document
 * list, the first folder and the first test are read from that database over one fresh connection.
 * Page-server mode adds the acting user and a fixed page address. Any failure while reading is
 * caught and reported in "databaseError".
 */
#include "host/site_config.h"

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/connection_string_mask.h"
#include "db/connection.h"
#include "db/result_set.h"

namespace sorrel::host {
namespace {

using nlohmann::json;

// The pages' own address as the objects record it in events (the demo's users sit on the
// server's machine).
constexpr const char* kPageAddress = "127.0.0.1";

// An empty folder stays "", meaning no folder; otherwise the path is made absolute and normalised
// with a closing slash, so "files" run from /srv gives "/srv/files/".
std::string FolderWithSlash(const std::string& folder) {
  if (folder.empty()) return "";
  std::string absolute = std::filesystem::absolute(folder).lexically_normal().string();
  if (absolute.back() != '/') absolute += '/';
  return absolute;
}

// Maps each DocumentID to the smallest EventID among its backups; documents without backups do not
// appear in the map.
std::map<std::string, std::string> OldestBackupEvents(db::Connection& connection) {
  std::map<std::string, std::string> events;
  auto rows = connection.OpenQuery(
      "SELECT DocumentID, min(EventID) AS EventID FROM DocumentBackups GROUP BY DocumentID", true);
  for (; !rows->Eof(); rows->Next()) {
    events[rows->Field("DocumentID").AsText()] = rows->Field("EventID").AsText();
  }
  return events;
}

json Documents(db::Connection& connection) {
  const std::map<std::string, std::string> backups = OldestBackupEvents(connection);
  json documents = json::array();
  auto rows = connection.OpenQuery("SELECT DocumentID, Description FROM Documents ORDER BY DocumentID", true);
  for (; !rows->Eof(); rows->Next()) {
    const std::string id = rows->Field("DocumentID").AsText();
    const auto backup = backups.find(id);
    // historyEventId is "" for a document that has no backup.
    documents.push_back({{"id", id},
                         {"name", rows->Field("Description").AsText()},
                         {"historyEventId", backup == backups.end() ? "" : backup->second}});
  }
  return documents;
}

std::string FirstFolder(db::Connection& connection) {
  auto rows = connection.OpenQuery("SELECT FolderID FROM Documents ORDER BY DocumentID", true);
  // The folder of the lowest DocumentID, or "" when there are no documents.
  return rows->Eof() ? "" : rows->Field("FolderID").AsText();
}

json FirstTest(db::Connection& connection) {
  auto rows = connection.OpenQuery(
      "SELECT QuizboxID, DocumentID FROM DocumentTestList ORDER BY QuizboxID", true);
  // JSON null when no test exists, which matches the default value of "test".
  if (rows->Eof()) return nullptr;
  return {{"testId", rows->Field("QuizboxID").AsText()}, {"documentId", rows->Field("DocumentID").AsText()}};
}

}  // namespace

std::string SiteConnectionString(const std::vector<std::string>& databases) {
  if (databases.empty()) return "";
  const std::string& first = databases.front();
  if (first.find('=') != std::string::npos) {
    // Masking leaves a string unchanged only when it holds no password; a string with a password
    // gives "", which the caller reports.
    return MaskConnectionPasswords(first) == first ? first : "";
  }
  return "Data Source=" + std::filesystem::absolute(first).lexically_normal().string();
}

std::string SiteConfigScript(const SiteSettings& settings, Env& env) {
  const std::string connection_string = SiteConnectionString(settings.databases);
  json config = {{"mode", settings.browser_mode ? "browser" : "page-server"},
                 {"conStr", connection_string},
                 {"docFolder", FolderWithSlash(settings.documents_folder)},
                 {"folderId", ""},
                 {"documents", json::array()},
                 {"test", nullptr}};
  if (!settings.browser_mode) {
    config["userId"] = settings.user_id;
    config["ip"] = kPageAddress;
  }
  // A file always gives a non-empty string, so this case means the first database's string carried
  // a password.
  if (connection_string.empty() && !settings.databases.empty()) {
    config["databaseError"] = "the server's first database holds a password, which is not given to browsers";
  } else if (!connection_string.empty()) {
    try {
      db::Connection connection(env);
      connection.SetConnectionString(connection_string);
      config["documents"] = Documents(connection);
      config["folderId"] = FirstFolder(connection);
      config["test"] = FirstTest(connection);
    } catch (const std::exception& e) {
      // Reset here because a later query may fail after Documents has already filled the list.
      config["documents"] = json::array();
      config["databaseError"] = e.what();
    }
  }
  // A script file of its own (not inline in HTML): the JSON text is JavaScript as it stands.
  return "window.SORREL_CONFIG = " + config.dump(2) + ";\n";
}

}  // namespace sorrel::host
