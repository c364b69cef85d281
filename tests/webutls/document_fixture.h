// The fixture of the document members' tests: the demo database, a WebUtls object on it as
// a page sets it up (connection, user, IP), a folder for the files, and readers of what the
// members answered and stored.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codecs/zt_simple_dec.h"
#include "codecs/zt_zip.h"
#include "db/connection.h"
#include "db/result_set.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "webutls/web_utls.h"

namespace sorrel::testing {

inline constexpr const char* kAnna = "20150101000000001";
inline constexpr const char* kHandbook = "20150201000000001";  // .txt with a draft and a backup
inline constexpr const char* kPolicy = "20150201000000002";    // .txt, published only
inline constexpr const char* kManual = "20150201000000003";    // .docx with a PDF rendition
inline constexpr const char* kHandbookBackupEvent = "20150115000000001";

class DocumentMembersTest : public ::testing::Test {
 protected:
  DocumentMembersTest() : web_(db_.env()) {
    web_.Put("ConStr", Variant::Text(db_.connection_string()));
    web_.Put("userid", Variant::Text(kAnna));
    web_.Put("ip", Variant::Text("10.0.0.7"));
  }

  // The connection string of a page on another workstation.
  std::string ConnectionOf(const std::string& workstation) const {
    return db_.connection_string() + ";Workstation ID=" + workstation;
  }

  static std::string Deciphered(const Variant& answer) {
    return SimpleDecrypt(answer.AsText(), kSystemCipherKey);
  }

  // The expanded content of the first row of a query for one "DocumentBinary".
  std::string StoredContent(const std::string& sql) {
    auto row = db_.cn().OpenQuery(sql, true);
    if (row->Eof()) return "(no row)";
    return ExpandStream(row->Field("DocumentBinary").bytes());
  }
  std::string Published(const std::string& id) {
    return StoredContent("select DocumentBinary from DocumentPublished where DocumentID = '" + id + "'");
  }
  std::string Draft(const std::string& id) {
    return StoredContent("select DocumentBinary from DocumentDrafts where DocumentID = '" + id + "'");
  }

  std::string Count(const std::string& table, const std::string& where = "1 = 1") {
    return db_.Scalar("select count(*) from " + table + " where " + where);
  }
  // "EventType|Hash|EventDescription|Host" of the document's events, oldest first, one a line.
  std::string Events(const std::string& id) {
    std::string out;
    auto rows = db_.cn().OpenQuery(
        "select EventType || '|' || IsNull(Hash, '') || '|' || IsNull(EventDescription, '') || '|' || "
        "IsNull(Host, '') from DocumentEvents where DocumentID = '" + id + "' order by EventID", true);
    for (; !rows->Eof(); rows->Next()) out += rows->Field(0).AsText() + "\n";
    return out;
  }
  std::string Log() { return ReadFileBytes(web_.log().Path()); }

  // Every regular file under the folder, however deep.
  static std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    return files;
  }

  TestDatabase db_{TestDatabase::Content::kDemo};
  TempDir files_;
  TWebUtls web_;
};

}  // namespace sorrel::testing
