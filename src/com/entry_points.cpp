// The exported entry points of an in-process server library (both libraries compile this
// file; their .def files export the functions).

#include <mutex>
#include <string>
#include <vector>

#include "com/class_factory.h"
#include "com/inproc_server.h"
#include "com/module_lock.h"
#include "com/wide_text.h"
#include "refdb/reference_database.h"

namespace sorrel::com {
namespace {

HMODULE g_module = nullptr;

// The embedded databases that connection strings name answer the reference procedures, and
// the class enters the object registry. Done at the first class request, not in DllMain,
// where the loader lock forbids most work.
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

std::wstring ModuleFile() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(path.size() * 2);
  }
}

bool IsThisClass(REFCLSID clsid) {
  CLSID own{};
  const std::wstring text = WideFromUtf8(ThisServer().table().identity().class_id);
  return SUCCEEDED(CLSIDFromString(text.c_str(), &own)) && IsEqualCLSID(clsid, own);
}

}  // namespace

HMODULE ThisModule() { return g_module; }

HRESULT RegisterThisServer(RegistrationScope scope) {
  try {
    const InprocServer& server = ThisServer();
    const std::wstring file = ModuleFile();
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

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Thread notifications stay on: the statically linked runtime keeps per-thread state.
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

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
