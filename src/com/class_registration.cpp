/*
 * Writes and removes the registry entries of one automation class under the machine-wide or
 * per-user classes root. RegisterClassEntries builds every key from the class's InterfaceIdentity
 * after converting its UTF-8 fields to wide text. UnregisterClassEntries removes the same set,
 * deleting the two transport values before the key trees. Both functions hold the root key from
 * ClassesRoot for their whole run, so the raw handle passed to each helper stays open.
 */
#include "com/class_registration.h"

#include <vector>

#include "com/registry_key.h"
#include "frame/wide_text.h"

namespace sorrel::com {
namespace {

// The component category of application servers (data modules that serve remote clients),
// which the class is entered as implementing.
constexpr const wchar_t* kApplicationServerCategory = L"{13E85B3C-9508-11D2-AB63-00C04FA35CB4}";

// The root the entries go under; its handle stays valid while the returned key lives.
RegistryKey ClassesRoot(RegistrationScope scope) {
  if (scope == RegistrationScope::kUser) {
    return RegistryKey::Create(HKEY_CURRENT_USER, L"Software\\Classes");
  }
  return RegistryKey::Create(HKEY_CLASSES_ROOT, L"");
}

std::wstring ClassKey(const InterfaceIdentity& identity) {
  return L"CLSID\\" + Utf8ToWide(identity.class_id);
}

void SetDefault(HKEY root, const std::wstring& path, const std::wstring& value) {
  RegistryKey::Create(root, path).SetText(L"", value);
}

}  // namespace

std::wstring InprocServerPath(const std::wstring& file) {
  // A path without a blank is recorded unchanged, and no short name is looked up for it.
  if (file.find(L' ') == std::wstring::npos) return file;
  // The first call, given no buffer, returns the size needed including the terminating NUL. A
  // result of zero means no short form could be had, and the long path is kept.
  const DWORD length = GetShortPathNameW(file.c_str(), nullptr, 0);
  if (length == 0) return file;
  std::vector<wchar_t> short_path(length);
  const DWORD written = GetShortPathNameW(file.c_str(), short_path.data(), length);
  // Zero, or a result not below the buffer size (the size needed grew between the two calls),
  // falls back to the long path.
  if (written == 0 || written >= length) return file;
  return std::wstring(short_path.data(), written);
}

void RegisterClassEntries(const ClassRegistration& entry, RegistrationScope scope) {
  const InterfaceIdentity& id = entry.identity;
  const RegistryKey root = ClassesRoot(scope);
  const std::wstring class_id = Utf8ToWide(id.class_id);
  const std::wstring description = Utf8ToWide(id.class_description);
  const std::wstring progid = Utf8ToWide(id.progid);
  const std::wstring class_key = ClassKey(id);

  SetDefault(root.get(), class_key, description);
  RegistryKey server = RegistryKey::Create(root.get(), class_key + L"\\InprocServer32");
  server.SetText(L"", InprocServerPath(entry.server_file));
  if (entry.threading_model != nullptr) server.SetText(L"ThreadingModel", entry.threading_model);

  SetDefault(root.get(), progid, description);
  SetDefault(root.get(), progid + L"\\Clsid", class_id);
  SetDefault(root.get(), class_key + L"\\ProgID", progid);

  SetDefault(root.get(), class_key + L"\\TypeLib", Utf8ToWide(id.type_library_id));
  SetDefault(root.get(), class_key + L"\\Version", Utf8ToWide(id.type_library_version));

  // Creating the category key is the whole entry, and it holds no value.
  RegistryKey::Create(root.get(),
                      class_key + L"\\Implemented Categories\\" + kApplicationServerCategory);
  // Reopens the class key itself to add named values beside its default value.
  RegistryKey class_entry = RegistryKey::Create(root.get(), class_key);
  class_entry.SetText(L"AppID", class_id);
  SetDefault(root.get(), L"AppID\\" + class_id, description);

  class_entry.SetText(L"Sockets", L"1");
  class_entry.SetText(L"Web", L"1");
}

void UnregisterClassEntries(const InterfaceIdentity& identity, RegistrationScope scope) {
  const RegistryKey root = ClassesRoot(scope);
  const std::wstring class_key = ClassKey(identity);
  DeleteValue(root.get(), class_key, L"Sockets");
  DeleteValue(root.get(), class_key, L"Web");
  DeleteKeyTree(root.get(), L"AppID\\" + Utf8ToWide(identity.class_id));
  DeleteKeyTree(root.get(), Utf8ToWide(identity.progid));
  DeleteKeyTree(root.get(), class_key);
}

}  // namespace sorrel::com
