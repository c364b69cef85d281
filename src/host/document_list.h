// DocumentList: the documents of the database `serve` serves, for the demo site's list
// (GET /documents): id, name, extension, status, the stored next step, who holds the
// check-out, whether it has an approver 2, and its newest backup event (for GetHistory).
// The members have no list of documents (the pages of a site query their own lists), and a
// list written at start would miss what browsers upload.
// Opens its own connection per call: thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace sorrel {
class Env;
}

namespace sorrel::host {

// `database`: a file of the embedded database or a connection string. Throws
// std::runtime_error (DatabaseError) when the documents cannot be read.
nlohmann::json DocumentList(const std::string& database, Env& env);

}  // namespace sorrel::host
