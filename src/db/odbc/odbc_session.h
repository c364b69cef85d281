// OdbcSession: one ODBC environment and connection, connected without a prompt.
//
// Shared through shared_ptr: the row writers of updatable results hold a weak reference and
// fail cleanly once the connection is gone. One thread at a time.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "db/odbc/odbc_handles.h"

namespace sorrel::db {

struct DeclaredResultTables;

class OdbcSession {
 public:
  // Connects with the ODBC connection text. Throws DatabaseError with the driver's message;
  // the secret (the password) never appears in it.
  OdbcSession(const std::string& odbc_text, const std::string& secret);
  ~OdbcSession();
  OdbcSession(const OdbcSession&) = delete;
  OdbcSession& operator=(const OdbcSession&) = delete;

  // A new statement on the connection. Throws DatabaseError.
  OdbcHandle NewStatement() const;
  // True when the server is Microsoft SQL Server (SQL_DBMS_NAME).
  bool IsSqlServer() const { return is_sql_server_; }
  // True when the driver reports the connection lost (SQL_ATTR_CONNECTION_DEAD: known only
  // after an I/O failed).
  bool IsDead() const;
  // True when a trivial statement still runs: the server may have dropped an idle
  // connection (a restart, an administrator) without the driver knowing yet.
  bool Answers() const;
  // What the backend learned about the server's procedures on this connection, kept with
  // it for the next backend that uses it (odbc_server_databases.h).
  struct Learned {
    std::map<std::string, bool> has_return_value;  // bare lower-case procedure names
    std::unique_ptr<DeclaredResultTables> declared_tables;
  };
  Learned& learned() { return learned_; }
  // True when the server is PostgreSQL.
  bool IsPostgres() const { return is_postgres_; }
  // The character that quotes identifiers on this server ('"' when the driver names none).
  char IdentifierQuote() const { return identifier_quote_; }
  // True when the server keeps unquoted names in lower case (SQL_IDENTIFIER_CASE: PostgreSQL),
  // so that a catalog search must use the lower-case name.
  bool FoldsNamesToLower() const { return folds_names_to_lower_; }
  // The character that escapes "_" and "%" in catalog search patterns ('\\' by default).
  char SearchEscape() const { return search_escape_; }

 private:
  // The first character of a SQLGetInfo text, or fallback when the driver names none.
  char InfoCharacter(SQLUSMALLINT info, char fallback) const;

  OdbcHandle environment_;
  OdbcHandle connection_;
  bool connected_ = false;
  bool is_sql_server_ = false;
  bool is_postgres_ = false;
  bool folds_names_to_lower_ = false;
  Learned learned_;
  char identifier_quote_ = '"';
  char search_escape_ = '\\';
};

}  // namespace sorrel::db
