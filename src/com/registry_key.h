// RegistryKey: an open registry key that closes itself, for the registration entries.
//
// Every failure throws RegistryError (with the key's path), which the registration entry
// points turn into E_FAIL. A key or value that is already gone is not a failure of the
// Delete functions. Not shared between threads.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace sorrel::com {

class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RegistryKey {
 public:
  // Opens the key, creating it and the keys above it when missing.
  static RegistryKey Create(HKEY parent, const std::wstring& path);

  RegistryKey(RegistryKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey();

  HKEY get() const { return key_; }
  // A text value; name "" is the key's default value.
  void SetText(const std::wstring& name, const std::wstring& value);

 private:
  explicit RegistryKey(HKEY key) : key_(key) {}
  HKEY key_;
};

// Deletes the key at path with everything below it.
void DeleteKeyTree(HKEY parent, const std::wstring& path);
// Deletes one value of the key at path.
void DeleteValue(HKEY parent, const std::wstring& path, const std::wstring& name);

}  // namespace sorrel::com
