// SiteConfig: the demo site's config.js, which `serve` answers at GET /config.js.
//
// The pages reach the objects only through /invoke; what they must know beforehand comes
// from this script: the connection string of the server's first database, the document
// folder the server writes and serves at /files/, the acting user, the documents to list
// (with the event of each one's oldest backup, for the history), the folder of the first
// document (where new documents go) and the first document test. In browser mode ("mode":
// "browser") the pages send no user or address: serve writes them from the front server's
// login, so the script names neither.
// It is made from the server's own options on every request, so that an administrator sets
// the site up in the server's configuration alone and the list follows the database.
//
// Thread-safe (each call opens its own connection). Never throws: a database that cannot be
// read gives empty lists and its message in "databaseError", which the page can show.
#pragma once

#include <string>
#include <vector>

namespace sorrel {
class Env;
}

namespace sorrel::host {

struct SiteSettings {
  std::vector<std::string> databases;  // as given to serve: files, or connection strings
  std::string documents_folder;        // serve's --files; "" for none
  std::string user_id;                 // the user the pages act as (page-server mode)
  bool browser_mode = false;           // serve names the user and address itself
};

// The connection string the pages send, of the first database: "Data Source=<absolute
// file>" for a file of the embedded database, the string itself for another backend; ""
// when there is no database, or when the string holds a password (config.js goes to every
// browser that asks: a password is never written into it).
std::string SiteConnectionString(const std::vector<std::string>& databases);

// "window.SORREL_CONFIG = {...};\n".
std::string SiteConfigScript(const SiteSettings& settings, Env& env);

}  // namespace sorrel::host
