/*
 * Implements IClassFactory for one ProgID. CreateInstance asks the object registry for an
 * automation object, wraps it in a DispatchObject and hands out the requested interface, and
 * LockServer forwards to the module's lock count.
 */
#include "com/class_factory.h"

#include <memory>
#include <new>

#include "com/dispatch_object.h"
#include "com/module_lock.h"
#include "frame/env.h"
#include "frame/object_registry.h"

namespace sorrel::com {

HRESULT ClassFactory::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  DispatchObject* wrapper = nullptr;
  // No exception may leave a COM method, so bad_alloc becomes E_OUTOFMEMORY and any other
  // exception becomes E_FAIL.
  try {
    std::unique_ptr<AutomationObject> object =
        ObjectRegistry::Instance().Create(progid_, Env::Default());
    // A null object from the registry is reported as the class not being available.
    if (!object) return CLASS_E_CLASSNOTAVAILABLE;
    wrapper = new DispatchObject(std::move(object));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  const HRESULT hr = wrapper->QueryInterface(riid, out);
  wrapper->Release();  // the caller's reference, or none: then the object goes
  return hr;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  if (lock)
    LockModule();
  else
    UnlockModule();
  return S_OK;
}

}  // namespace sorrel::com
