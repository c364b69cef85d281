#include "frame/module_file.h"

#include <windows.h>

#include "frame/wide_text.h"

namespace sorrel {
namespace {

// The full file name of a module; grows the buffer for long paths.
std::string FileNameOf(HMODULE module) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::string();
    if (length < name.size()) return WideToUtf8(std::wstring_view(name.data(), length));
    if (name.size() >= 32768) return std::string();
    name.resize(name.size() * 2);
  }
}

}  // namespace

std::string ProgramFile() { return FileNameOf(nullptr); }

std::string ModuleFileOf(const void* function_address) {
  HMODULE module = nullptr;
  // UNCHANGED_REFCOUNT: only the name is wanted; the module stays as loaded as it was.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(function_address), &module)) {
    return std::string();
  }
  return FileNameOf(module);
}

}  // namespace sorrel
