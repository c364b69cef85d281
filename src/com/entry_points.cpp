// The exported entry points of an in-process server library (both libraries compile this
// file; their .def files export the functions).

#include <mutex>
#include <string>

#include "com/class_factory.h"
#include "com/guid_text.h"
#include "com/inproc_server.h"
#include "com/module_lock.h"
#include "frame/module_file.h"
#include "frame/wide_text.h"
#include "refdb/reference_database.h"

namespace sorrel::com {
namespace {

// The embedded databases that connection strings name answer the reference procedures, and
// the class enters the object registry. Done at the first class request rather than when
// the library loads, where the loader lock forbids most work.
void StartServer() {
  static std::once_flag started;
  std::call_once(started, [] {
    refdb::UseReferenceProcedures();
    ThisServer().register_class();
  });
}

ClassFactory& Factory() {
  static ClassFactory factory(ThisServer().table().identity().progid);
  return factory;
}

bool IsThisClass(REFCLSID clsid) {
  return IsEqualCLSID(clsid, GuidFromText(ThisServer().table().identity().class_id));
}

}  // namespace

HRESULT RegisterThisServer(RegistrationScope scope) {
  try {
    const InprocServer& server = ThisServer();
    const std::wstring file =
        Utf8ToWide(ModuleFileOf(reinterpret_cast<const void*>(&RegisterThisServer)));
    if (file.empty()) return E_FAIL;
    RegisterClassEntries({server.table().identity(), file, server.threading_model}, scope);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT UnregisterThisServer(RegistrationScope scope) {
  try {
    UnregisterClassEntries(ThisServer().table().identity(), scope);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace sorrel::com

using namespace sorrel::com;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsThisClass(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    StartServer();
  } catch (...) {
    return E_UNEXPECTED;
  }
  return Factory().QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() { return ModuleCanUnload() ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return RegisterThisServer(RegistrationScope::kMachine); }

STDAPI DllUnregisterServer() { return UnregisterThisServer(RegistrationScope::kMachine); }
