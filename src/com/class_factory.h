// ClassFactory: the one class factory of a library, making objects of one ProgID.
//
// CreateInstance makes the object through the object registry (its creation handler runs
// there) and wraps it in a DispatchObject; aggregation is refused (CLASS_E_NOAGGREGATION).
// LockServer counts in the module's locks. The factory lives as long as the library, so its
// reference count does not keep the library loaded. Thread-safe.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>
#include <unknwn.h>

#include <string>

namespace sorrel::com {

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(std::string progid) : progid_(std::move(progid)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  std::string progid_;
};

}  // namespace sorrel::com
