#include <windows.h>

#include "db/host_name.h"
#include "frame/wide_text.h"

namespace sorrel::db {

// The NetBIOS name of the computer, as SQL Server's host_name() gives a client's.
std::string MachineHostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return std::string();
  return WideToUtf8(std::wstring_view(name, size));
}

}  // namespace sorrel::db
