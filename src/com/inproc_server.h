// What one in-process server library is: its one class, and how that class starts.
//
// The shared entry points (entry_points.cpp: DllGetClassObject, DllCanUnloadNow,
// DllRegisterServer, DllUnregisterServer) serve whatever ThisServer() describes; each
// library defines ThisServer() once (sorrel_dll.cpp, quizbox_dll.cpp) and links the code of
// its own class only.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>

#include "com/class_registration.h"
#include "frame/dispatch_table.h"

namespace sorrel::com {

struct InprocServer {
  const DispatchTable& (*table)();
  // Enters the class in the object registry; called once, before the first object.
  void (*register_class)();
  const wchar_t* threading_model;  // L"Apartment", or nullptr: single
};

// Defined by each library.
const InprocServer& ThisServer();

// Steps of DllRegisterServer / DllUnregisterServer, also for DllInstall's per-user form:
// S_OK, or E_FAIL on any error.
HRESULT RegisterThisServer(RegistrationScope scope);
HRESULT UnregisterThisServer(RegistrationScope scope);

}  // namespace sorrel::com
