/*
 * Wraps the ODBC calls that carry names and texts, so callers always pass and receive UTF-8. A
 * macro picks the W-suffixed function on the wide build and the plain one otherwise. ToOdbc and
 * FromOdbc convert to and from that build's character type, and answers come back through fixed
 * buffers cut at their NUL. Connect, execute and the catalog calls return the driver's code, while
 * the text readers return "" on failure.
 */
#include "db/odbc/odbc_text_calls.h"


#include "db/odbc/odbc_text.h"

namespace sorrel::db {
namespace {

#if SORREL_ODBC_WIDE
// Token pasting turns SQLExecDirect into SQLExecDirectW, and likewise for each call below.
#define SORREL_ODBC_TEXT_CALL(name) name##W
using OdbcChar = SQLWCHAR;
using OdbcString = std::u16string;
OdbcString ToOdbc(std::string_view utf8) { return Utf8ToUtf16(utf8); }
std::string FromOdbc(const OdbcChar* text, size_t length) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}
#else
#define SORREL_ODBC_TEXT_CALL(name) name
using OdbcChar = SQLCHAR;
using OdbcString = std::string;
OdbcString ToOdbc(std::string_view utf8) { return std::string(utf8); }
std::string FromOdbc(const OdbcChar* text, size_t length) {
  return std::string(reinterpret_cast<const char*>(text), length);
}
#endif

// The string as the non-const pointer the ODBC prototypes want (they do not write to it).
OdbcChar* Pointer(OdbcString& text) { return reinterpret_cast<OdbcChar*>(text.data()); }

// A NUL-terminated answer of at most capacity characters.
std::string FromTerminated(const OdbcChar* text, size_t capacity) {
  // The capacity bound keeps the scan inside the buffer even when the buffer holds no NUL.
  size_t length = 0;
  while (length < capacity && text[length] != 0) ++length;
  return FromOdbc(text, length);
}

}  // namespace

SQLRETURN OdbcDriverConnect(SQLHDBC connection, const std::string& connection_text) {
  OdbcString text = ToOdbc(connection_text);
  // The completed connection string is requested but never read afterwards.
  OdbcChar completed[1024];
  SQLSMALLINT completed_length = 0;
  // SQL_NTS holds because std::string and std::u16string both keep a terminator after their data,
  // and SQL_DRIVER_NOPROMPT makes the driver fail rather than open a dialog.
  return SORREL_ODBC_TEXT_CALL(SQLDriverConnect)(connection, nullptr, Pointer(text), SQL_NTS, completed,
                                                 sizeof completed / sizeof *completed, &completed_length,
                                                 SQL_DRIVER_NOPROMPT);
}

SQLRETURN OdbcExecDirect(SQLHSTMT statement, const std::string& sql) {
  OdbcString text = ToOdbc(sql);
  // The length is given in characters of the converted text, so on the wide path it is the count
  // of UTF-16 units, not of bytes.
  return SORREL_ODBC_TEXT_CALL(SQLExecDirect)(statement, Pointer(text), static_cast<SQLINTEGER>(text.size()));
}

bool OdbcDiagnosticRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, std::string& state,
                          SQLINTEGER& native, std::string& message) {
  // A SQLSTATE is five characters, plus one for the terminator.
  OdbcChar state_text[6] = {};
  OdbcChar message_text[1024] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc = SORREL_ODBC_TEXT_CALL(SQLGetDiagRec)(type, handle, record, state_text, &native, message_text,
                                                            sizeof message_text / sizeof *message_text, &length);
  if (!SQL_SUCCEEDED(rc)) return false;
  state = FromTerminated(state_text, 5);
  message = FromTerminated(message_text, sizeof message_text / sizeof *message_text);
  return true;
}

SQLRETURN OdbcDescribeColumn(SQLHSTMT statement, SQLUSMALLINT column, std::string& name,
                             SQLSMALLINT& sql_type, SQLULEN& size, SQLSMALLINT& decimal_digits) {
  OdbcChar text[512] = {};
  SQLSMALLINT length = 0;
  SQLSMALLINT nullable = 0;
  const SQLRETURN rc = SORREL_ODBC_TEXT_CALL(SQLDescribeCol)(statement, column, text, sizeof text / sizeof *text,
                                                             &length, &sql_type, &size, &decimal_digits, &nullable);
  // The buffer starts zeroed, so a failed call leaves the name empty; the caller judges rc.
  name = FromTerminated(text, sizeof text / sizeof *text);
  return rc;
}

std::string OdbcColumnAttribute(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field) {
  OdbcChar text[512] = {};
  SQLSMALLINT length = 0;  // in bytes, also on the wide path
  const SQLRETURN rc =
      SORREL_ODBC_TEXT_CALL(SQLColAttribute)(statement, column, field, text, sizeof text, &length, nullptr);
  return SQL_SUCCEEDED(rc) ? FromTerminated(text, sizeof text / sizeof *text) : std::string();
}

std::string OdbcInfoText(SQLHDBC connection, SQLUSMALLINT info) {
  OdbcChar text[256] = {};
  SQLSMALLINT length = 0;  // in bytes
  // Like SQLColAttribute, SQLGetInfo takes its buffer length in bytes.
  const SQLRETURN rc = SORREL_ODBC_TEXT_CALL(SQLGetInfo)(connection, info, text, sizeof text, &length);
  return SQL_SUCCEEDED(rc) ? FromTerminated(text, sizeof text / sizeof *text) : std::string();
}

SQLRETURN OdbcProcedureColumns(SQLHSTMT statement, const std::string& schema, const std::string& procedure) {
  OdbcString schema_text = ToOdbc(schema);
  OdbcString name = ToOdbc(procedure);
  // A null schema with length 0 leaves the schema out of the search instead of matching an empty
  // name; the catalog is never given.
  return SORREL_ODBC_TEXT_CALL(SQLProcedureColumns)(statement, nullptr, 0,
                                                    schema.empty() ? nullptr : Pointer(schema_text),
                                                    schema.empty() ? 0 : SQL_NTS, Pointer(name), SQL_NTS,
                                                    nullptr, 0);
}

SQLRETURN OdbcPrimaryKeys(SQLHSTMT statement, const std::string& schema, const std::string& table) {
  OdbcString schema_text = ToOdbc(schema);
  OdbcString name = ToOdbc(table);
  return SORREL_ODBC_TEXT_CALL(SQLPrimaryKeys)(statement, nullptr, 0, schema.empty() ? nullptr : Pointer(schema_text),
                                               schema.empty() ? 0 : SQL_NTS, Pointer(name), SQL_NTS);
}

}  // namespace sorrel::db
