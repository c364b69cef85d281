// The registry entries of one automation class, written by DllRegisterServer and removed by
// DllUnregisterServer (and by DllInstall, per user):
//   CLSID\{class id}                  (default) class description; "AppID" = {class id};
//                                     "Sockets" = "1", "Web" = "1" (the transports the
//                                     application server allows)
//   CLSID\{class id}\InprocServer32   (default) the library's full path, in its short (8.3)
//                                     form when it contains a blank; "ThreadingModel" when
//                                     the class has one (none means single)
//   CLSID\{class id}\ProgID           (default) the ProgID
//   CLSID\{class id}\TypeLib          (default) the type library id
//   CLSID\{class id}\Version          (default) "1.0"
//   CLSID\{class id}\Implemented Categories\{application servers' category}
//   {ProgID}                          (default) class description; \Clsid: the class id
//   AppID\{class id}                  (default) class description
// Machine-wide under HKEY_CLASSES_ROOT, per user under HKEY_CURRENT_USER\Software\Classes.
// Unregistering deletes "Sockets" and "Web" first, then the rest; entries already gone are
// no error. No type library is embedded, so none is registered.
//
// Errors throw RegistryError. Not thread-safe against a concurrent (un)registration of the
// same class, as no registration is.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>

#include <string>

#include "frame/dispatch_table.h"

namespace sorrel::com {

enum class RegistrationScope { kMachine, kUser };

struct ClassRegistration {
  const InterfaceIdentity& identity;
  std::wstring server_file;        // the library's full path
  const wchar_t* threading_model;  // L"Apartment", or nullptr: single
};

void RegisterClassEntries(const ClassRegistration& entry, RegistrationScope scope);
void UnregisterClassEntries(const InterfaceIdentity& identity, RegistrationScope scope);

// The path as InprocServer32 records it: the short form when it contains a blank (the long
// one when the file system has no short names).
std::wstring InprocServerPath(const std::wstring& file);

}  // namespace sorrel::com
