// The ODBC API of the platform: unixODBC's headers on Linux, odbc32's on Windows, where
// sql.h needs the Windows types declared first.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
