/*
 * Reads every row of Documents in DocumentID order, with the newest backup EventID of each, and
 * turns the rows into a JSON array of objects for the demo site. Each call opens its own
 * connection.
 */
#include "host/document_list.h"

#include "db/connection.h"
#include "db/result_set.h"

namespace sorrel::host {

nlohmann::json DocumentList(const std::string& database, Env& env) {
  db::Connection cn(env);
  // A value without '=' cannot be a connection string, so it is taken as a file: "demo.db" becomes
  // "Data Source=demo.db".
  cn.SetConnectionString(database.find('=') == std::string::npos ? "Data Source=" + database : database);
  auto rows = cn.OpenQuery(
      "select DocumentID, Description, Extension, Status, NextAction, CheckedOutBy, ULXApprover2ID, "
      "(select max(EventID) from DocumentBackups b where b.DocumentID = d.DocumentID) as BackupEvent "
      "from Documents d order by DocumentID", true);
  nlohmann::json list = nlohmann::json::array();
  // A NULL Status or NextAction becomes JSON null rather than a number.
  const auto integer = [&](const char* field) -> nlohmann::json {
    return rows->Field(field).IsNull() ? nlohmann::json() : nlohmann::json(rows->Field(field).AsInteger());
  };
  for (; !rows->Eof(); rows->Next()) {
    list.push_back({{"id", rows->Field("DocumentID").AsText()},
                    {"name", rows->Field("Description").AsText()},
                    {"extension", rows->Field("Extension").AsText()},
                    {"status", integer("Status")},
                    {"nextAction", integer("NextAction")},
                    {"checkedOutBy", rows->Field("CheckedOutBy").AsText()},
                    {"hasApprover2", !rows->Field("ULXApprover2ID").AsText().empty()},
                    {"backupEvent", rows->Field("BackupEvent").AsText()}});
  }
  return list;
}

}  // namespace sorrel::host
