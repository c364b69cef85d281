/*
 * Implements the demo-db and init-db sub-commands. The file variant builds the embedded demo
 * database and writes a language file beside it. The server variants open a connection with the
 * given string and create the reference database, with or without demo rows. The script variant
 * writes the demo SQL to a file. Connection strings are printed with passwords masked, and
 * failures in the refdb calls reach the caller as exceptions.
 */
#include "host/demo_database.h"

#include <iostream>

#include <fstream>
#include <stdexcept>

#include "common/connection_string_mask.h"
#include "db/connection.h"
#include "frame/env.h"
#include "refdb/demo_language_file.h"
#include "refdb/demo_postgres.h"
#include "refdb/postgres/postgres_reference_database.h"
#include "refdb/reference_database.h"

namespace sorrel::host {

int CreateDemoDatabaseCommand(const std::string& file) {
  refdb::CreateDemoDatabase(file, Env::Default());
  // The demo language file lies beside the database.
  const std::string language_file = file.substr(0, file.find_last_of('/') + 1) + "ger.lng";
  refdb::WriteDemoLanguageFile(language_file);
  std::cout << "wrote " << language_file << "\n";
  std::cout << "created " << file << " (" << refdb::ConnectionStringFor(file) << ")\n";
  return 0;
}

int CreateServerDemoDatabaseCommand(const std::string& connection_string) {
  db::Connection cn(Env::Default());
  cn.SetConnectionString(connection_string);
  refdb::CreatePostgresDemoDatabase(cn, Env::Default());
  // The string may carry the password added from file or environment, so it is masked before
  // printing.
  std::cout << "created the demo database in " << MaskConnectionPasswords(connection_string) << "\n";
  return 0;
}

int WriteDemoScriptCommand(const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << refdb::PostgresDemoScript(Env::Default());
  // A stream that failed to open is already failed, so this check also covers a file that could
  // not be created.
  if (!out.flush()) throw std::runtime_error("cannot write " + file);
  std::cout << "wrote " << file << "\n";
  return 0;
}

int InitServerDatabaseCommand(const std::string& connection_string) {
  db::Connection cn(Env::Default());
  cn.SetConnectionString(connection_string);
  refdb::CreatePostgresReferenceDatabase(cn);
  std::cout << "created the reference database in " << MaskConnectionPasswords(connection_string) << "\n";
  return 0;
}

}  // namespace sorrel::host
