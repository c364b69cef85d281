/*
 * Opens one ODBC connection and reads, once, the facts about the server that the rest of the
 * backend asks for. The constructor allocates the environment, selects ODBC 3 behaviour, sets a
 * login timeout and connects without a prompt. It then stores the server name, identifier case,
 * quote character and search escape, so the accessors are plain field reads. IsDead and Answers
 * let a pooled session be checked before reuse, and the destructor disconnects only a session that
 * reached connected_.
 */
#include "db/odbc/odbc_session.h"

#include <string_view>

#include "db/odbc/odbc_postgres.h"
#include "db/odbc/odbc_text_calls.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// Seconds a connection attempt may take before the driver gives up.
constexpr SQLULEN kLoginTimeoutSeconds = 30;

}  // namespace

OdbcSession::OdbcSession(const std::string& odbc_text, const std::string& secret)
    : environment_(SQL_HANDLE_ENV, SQL_NULL_HANDLE) {
  // The ODBC version has to be set on the environment before a connection handle can be allocated
  // on it, so this step comes first.
  environment_.Check(SQLSetEnvAttr(environment_.get(), SQL_ATTR_ODBC_VERSION,
                                   reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                     "Cannot set up ODBC");
  connection_ = OdbcHandle(SQL_HANDLE_DBC, environment_.get());
  // The return code is ignored, so a driver that refuses the timeout still connects, only without
  // that limit.
  SQLSetConnectAttr(connection_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
  // The secret goes to Check so that it stays out of the error text; a throw here leaves
  // connected_ false.
  connection_.Check(OdbcDriverConnect(connection_.get(), odbc_text), "Cannot connect to the database", secret);
  // This is set only after the connect succeeded, so the destructor never disconnects a connection
  // that never opened.
  connected_ = true;
  const std::string dbms = OdbcInfoText(connection_.get(), SQL_DBMS_NAME);
  is_sql_server_ = dbms == "Microsoft SQL Server";
  is_postgres_ = dbms == "PostgreSQL";
  SQLUSMALLINT identifier_case = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(connection_.get(), SQL_IDENTIFIER_CASE, &identifier_case,
                               sizeof identifier_case, nullptr))) {
    folds_names_to_lower_ = identifier_case == SQL_IC_LOWER;
  }
  identifier_quote_ = InfoCharacter(SQL_IDENTIFIER_QUOTE_CHAR, identifier_quote_);
  search_escape_ = InfoCharacter(SQL_SEARCH_PATTERN_ESCAPE, search_escape_);
}

char OdbcSession::InfoCharacter(SQLUSMALLINT info, char fallback) const {
  const std::string text = OdbcInfoText(connection_.get(), info);
  // A blank counts as none, because ODBC answers a space for SQL_IDENTIFIER_QUOTE_CHAR when the
  // driver has no identifier quoting.
  return !text.empty() && text[0] != ' ' ? text[0] : fallback;
}

bool OdbcSession::IsDead() const {
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (!SQL_SUCCEEDED(SQLGetConnectAttr(connection_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) {
    return false;  // a driver that cannot tell: the next statement will
  }
  return dead == SQL_CD_TRUE;
}

bool OdbcSession::Answers() const {
  if (IsDead()) return false;
  try {
    // The statement handle is freed when it leaves this scope; a DatabaseError from NewStatement
    // on a lost connection is caught below.
    OdbcHandle statement = NewStatement();
    return SQL_SUCCEEDED(OdbcExecDirect(StatementHandle(statement), "SELECT 1"));
  } catch (const DatabaseError&) {
    return false;
  }
}

OdbcSession::~OdbcSession() {
  if (connected_) SQLDisconnect(connection_.get());
}

OdbcHandle OdbcSession::NewStatement() const { return OdbcHandle(SQL_HANDLE_STMT, connection_.get()); }

}  // namespace sorrel::db
