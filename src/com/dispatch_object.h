// DispatchObject: one automation object as COM sees it: IDispatch over the object's
// dispatch table, and ISupportErrorInfo.
//
// GetIDsOfNames finds members without regard to case and answers the table's dispids.
// Invoke picks the operation from the flags (a method for DISPATCH_METHOD, else a property
// read for DISPATCH_PROPERTYGET; VBScript sends both for `x = o.Member(...)`), reads the
// arguments (they arrive last first), calls AutomationObject::Invoke, writes the members'
// by-reference and in-and-out values back into the caller's variables, and turns the
// boundary's error into DISP_E_EXCEPTION with EXCEPINFO and the thread's error object. The
// frame's refusals keep their own codes: DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT,
// DISP_E_TYPEMISMATCH (with the argument's index).
//
// QueryInterface answers IUnknown, IDispatch and the table's interface id with the same
// dispatch interface (no early-bound operations are offered), and ISupportErrorInfo. The
// last Release destroys the object, which runs its destruction handler.
//
// Thread safety: reference counting is; calls are not: one object is used by one thread at a
// time, as the apartment and single threading models promise.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <memory>

#include "frame/automation_object.h"

namespace sorrel::com {

class DispatchObject final : public IDispatch, public ISupportErrorInfo {
 public:
  // Takes the object and one reference for the caller; counts in the module's live objects.
  explicit DispatchObject(std::unique_ptr<AutomationObject> object);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* dispids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID riid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepinfo,
                                   UINT* arg_error) override;

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

 private:
  ~DispatchObject();
  HRESULT InvokeOperation(const Operation& op, DISPPARAMS& params, VARIANT* result,
                          EXCEPINFO* excepinfo, UINT* arg_error);

  std::unique_ptr<AutomationObject> object_;
  GUID interface_id_{};
  std::atomic<ULONG> references_{1};
};

}  // namespace sorrel::com
