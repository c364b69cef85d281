#include <windows.h>

#include "frame/env.h"
#include "frame/file_path.h"
#include "frame/module_file.h"
#include "frame/time_stamp_sequence.h"
#include "frame/wide_text.h"

namespace sorrel {
namespace {

// The default value of a registry key under HKEY_CLASSES_ROOT; "" when the key or the value
// is missing. The key is opened for reading only and never created.
std::string ClassesRootDefault(const std::wstring& key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::string();
  }
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type,
                                            reinterpret_cast<BYTE*>(value.data()), &bytes);
    if (status == ERROR_MORE_DATA) {
      value.resize(bytes / sizeof(wchar_t) + 1);
      continue;
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::string();
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return WideToUtf8(value);
  }
}

void HereInThisModule() {}

class WindowsEnv final : public Env {
 public:
  LocalDateTime Now() override {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wYear, local.wMonth,  local.wDay,         local.wHour,
            local.wMinute, local.wSecond, local.wMilliseconds};
  }

  void SleepMs(int milliseconds) override { Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }

  // The folder of the module that holds this code: the DLL's folder in a DLL.
  std::string HostFolder() override {
    const std::string module = ModuleFileOf(reinterpret_cast<const void*>(&HereInThisModule));
    if (module.empty()) return ".\\";
    return module.substr(0, NameStartOf(module));
  }

  std::string LogFolder() override { return DefaultLogFolder(); }

  // The registered server file: the ProgID's class id, then its in-process server, else its
  // local server.
  std::string ServerFileOf(const std::string& progid) override {
    const std::wstring class_id = Utf8ToWide(ClassesRootDefault(Utf8ToWide(progid) + L"\\CLSID"));
    if (class_id.empty()) return std::string();
    const std::wstring class_key = L"CLSID\\" + class_id;
    std::string file = ClassesRootDefault(class_key + L"\\InprocServer32");
    if (file.empty()) file = ClassesRootDefault(class_key + L"\\LocalServer32");
    return file;
  }

  int64_t ClaimTimeStampMs(int64_t clock_ms) override { return ids_.Claim(clock_ms); }

 private:
  MappedTimeStampSequence ids_{kMachineTimeStampName};
};

}  // namespace

Env& Env::Default() {
  static WindowsEnv env;
  return env;
}

}  // namespace sorrel
