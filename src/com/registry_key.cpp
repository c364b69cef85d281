/*
 * Wraps registry calls so every failure throws RegistryError naming the operation, path and
 * status, while deletions treat an already missing key or value as done.
 */
#include "com/registry_key.h"

#include "frame/wide_text.h"

namespace sorrel::com {
namespace {

// The message carries the operation, the UTF-8 path or value name, and the numeric status.
[[noreturn]] void Fail(const char* what, const std::wstring& path, LSTATUS status) {
  throw RegistryError(std::string(what) + " " + WideToUtf8(path) + " failed with error " +
                      std::to_string(status));
}

bool IsGone(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

}  // namespace

RegistryKey RegistryKey::Create(HKEY parent, const std::wstring& path) {
  HKEY key = nullptr;
  // The key is opened with read and write access whether it existed before or was newly created.
  const LSTATUS status = RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) Fail("creating key", path, status);
  return RegistryKey(key);
}

RegistryKey::~RegistryKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

void RegistryKey::SetText(const std::wstring& name, const std::wstring& value) {
  // The byte count includes the terminating NUL: "abc" gives (3+1)*2 = 8 bytes.
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  // An empty name is passed as nullptr, which writes the key's default value.
  const LSTATUS status = RegSetValueExW(key_, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  if (status != ERROR_SUCCESS) Fail("writing value", name, status);
}

void DeleteKeyTree(HKEY parent, const std::wstring& path) {
  const LSTATUS status = RegDeleteTreeW(parent, path.c_str());
  if (status != ERROR_SUCCESS && !IsGone(status)) Fail("deleting key", path, status);
}

void DeleteValue(HKEY parent, const std::wstring& path, const std::wstring& name) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(parent, path.c_str(), 0, KEY_SET_VALUE, &key);
  if (IsGone(status)) return;
  if (status != ERROR_SUCCESS) Fail("opening key", path, status);
  status = RegDeleteValueW(key, name.c_str());
  // The key is closed before the status is checked, so it is not left open when Fail throws.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS && !IsGone(status)) Fail("deleting value", name, status);
}

}  // namespace sorrel::com
