/*
 * Supplies the database password from a file or the SORREL_DB_PASSWORD variable, never from the
 * connection string itself, and appends it to the string as PWD.
 */
#include "host/database_password.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "db/connection_string.h"
#include "db/odbc/odbc_connection_string.h"

namespace sorrel::host {
namespace {

constexpr const char* kPasswordVariable = "SORREL_DB_PASSWORD";

std::string ReadPasswordFile(const std::string& file) {
  std::ifstream in(file);
  std::string password;
  if (!in || !std::getline(in, password)) {
    throw std::runtime_error("cannot read the password file " + file);
  }
  // Only the first line is read; a trailing carriage return from a CRLF file is dropped.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

}  // namespace

std::string DatabasePassword(const std::string& connection_string, const std::string& password_file) {
  const db::ConnectionString parts(connection_string);
  if (parts.Has("PWD") || parts.Has("Password")) {
    throw std::runtime_error(
        "the connection string holds a password: give it with --password-file or " +
        std::string(kPasswordVariable) + ", not on the command line");
  }
  // The file takes precedence over the environment. When neither gives a password, the result is
  // empty and the connection string is left as it is.
  if (!password_file.empty()) return ReadPasswordFile(password_file);
  const char* from_environment = std::getenv(kPasswordVariable);
  return from_environment != nullptr ? from_environment : std::string();
}

std::string WithDatabasePassword(const std::string& connection_string, const std::string& password_file) {
  const std::string password = DatabasePassword(connection_string, password_file);
  if (password.empty()) return connection_string;
  std::string out = connection_string;
  // A separator is added unless the string already ends in one, so "Server=x" becomes
  // "Server=x;PWD=" followed by the value.
  if (!out.empty() && out.back() != ';') out += ';';
  return out + "PWD=" + db::OdbcAttributeValue(password);
}

}  // namespace sorrel::host
