// Text across the ODBC API: the one place where the objects' UTF-8 meets the characters a
// driver manager takes.
//
// On Windows the narrow ODBC functions read and write text in the ANSI code page, so UTF-8
// with an umlaut or a euro sign would reach the server misread. There the objects call the
// wide-character functions (SQLExecDirectW, SQL_C_WCHAR, ...) with UTF-16, converted here.
// On Linux unixODBC and the drivers this system sets up take UTF-8 through the narrow
// functions, which stay in use (build with -DSORREL_ODBC_WIDE=1 to try the wide path there).
//
// Conversions: invalid UTF-8 and lone surrogates become U+FFFD; nothing else changes, so text
// outside the Basic Multilingual Plane goes as a surrogate pair. Pure functions; thread-safe.
#pragma once

#include "db/odbc/odbc_api.h"

#include <string>
#include <string_view>

#if defined(_WIN32) && !defined(SORREL_ODBC_WIDE)
#define SORREL_ODBC_WIDE 1
#endif

namespace sorrel::db {

#if SORREL_ODBC_WIDE
constexpr bool kOdbcWide = true;
#else
constexpr bool kOdbcWide = false;
#endif

// The C type of text parameters and fields, and the size of one of its code units.
constexpr SQLSMALLINT kOdbcTextCType = kOdbcWide ? SQL_C_WCHAR : SQL_C_CHAR;
constexpr size_t kOdbcTextUnit = kOdbcWide ? sizeof(SQLWCHAR) : 1;
// The SQL type of a text parameter, in the driver's buffer (varchar) or in pieces (long).
constexpr SQLSMALLINT OdbcTextSqlType(bool long_text) {
  if (kOdbcWide) return long_text ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
  return long_text ? SQL_LONGVARCHAR : SQL_VARCHAR;
}

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide characters are UTF-16 code units");

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Text as the platform's text C type holds it (UTF-16 bytes on the wide path, the UTF-8
// itself on the narrow one), and back. Bytes: what SQLGetData and SQLBindParameter count.
std::string ToOdbcTextBytes(std::string_view utf8);
std::string FromOdbcTextBytes(std::string bytes);

// The length of the next piece of UTF-16 bytes from offset sent, at most most bytes (even):
// shorter by one code unit when it would end between the two halves of a surrogate pair,
// since a driver may convert each piece of data at execution on its own.
size_t Utf16PieceLength(std::string_view utf16_bytes, size_t sent, size_t most);

}  // namespace sorrel::db
