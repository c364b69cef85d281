/*
 * Implements the IDispatch and ISupportErrorInfo side of one automation object over its dispatch
 * table. Invoke validates the call, picks an operation from the flags and refuses named arguments
 * except a property write's value, then InvokeOperation reads the reversed DISPPARAMS into Args.
 * It calls the object, copies changed arguments back into the caller's variables, and converts the
 * result. Boundary errors become either the frame's own dispatch codes or DISP_E_EXCEPTION with
 * EXCEPINFO. The reference count starts at one and the last Release deletes the object, which
 * lowers the module's live-object count.
 */
#include "com/dispatch_object.h"

#include <oleauto.h>

#include <new>

#include "com/com_variant.h"
#include "com/error_info.h"
#include "com/guid_text.h"
#include "com/module_lock.h"
#include "frame/error.h"
#include "frame/wide_text.h"

namespace sorrel::com {
namespace {

// The operation the flags ask for, or nullptr.
const Operation* ChooseOperation(const DispatchTable& table, DISPID dispid, WORD flags) {
  // A put or putref is never a method or a read, so it is checked first and decides alone.
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
    return table.Find(dispid, MemberKind::kPropertyPut);
  }
  // With DISPATCH_METHOD|DISPATCH_PROPERTYGET and no method row for the dispid, the search falls
  // through to the property read.
  const Operation* method =
      (flags & DISPATCH_METHOD) != 0 ? table.Find(dispid, MemberKind::kMethod) : nullptr;
  if (method != nullptr) return method;
  return (flags & DISPATCH_PROPERTYGET) != 0 ? table.Find(dispid, MemberKind::kPropertyGet)
                                             : nullptr;
}

// A property write names its value DISPID_PROPERTYPUT; nothing else takes named arguments.
HRESULT CheckNamedArguments(const Operation& op, const DISPPARAMS& params) {
  if (params.cNamedArgs == 0) return S_OK;
  // Only exactly one named argument, DISPID_PROPERTYPUT, on a property write passes; for example,
  // two named arguments on a put are refused.
  const bool put_value = op.kind == MemberKind::kPropertyPut && params.cNamedArgs == 1 &&
                         params.rgdispidNamedArgs != nullptr &&
                         params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
  return put_value ? S_OK : DISP_E_NONAMEDARGS;
}

// DISPPARAMS hold the arguments last first.
VARIANT& Argument(DISPPARAMS& params, size_t index) {
  // With cArgs 3, index 0 (the first argument) is rgvarg[2] and index 2 is rgvarg[0].
  return params.rgvarg[params.cArgs - 1 - index];
}

// On a refused argument, arg_error gets its DISPPARAMS position: with cArgs 3, a failure at i 0
// reports 2.
HRESULT ReadArguments(DISPPARAMS& params, Args& args, UINT* arg_error) {
  args.resize(params.cArgs);
  for (size_t i = 0; i < args.size(); ++i) {
    const HRESULT hr = ReadVariant(Argument(params, i), args[i]);
    if (FAILED(hr)) {
      if (arg_error != nullptr) *arg_error = static_cast<UINT>(params.cArgs - 1 - i);
      return hr;
    }
  }
  return S_OK;
}

// Only what a member changed goes back, so a caller's typed variable keeps its type.
void WriteBackArguments(DISPPARAMS& params, const Args& before, const Args& after) {
  for (size_t i = 0; i < after.size(); ++i) {
    // The result of WriteThrough is not checked, so a failed conversion leaves that caller
    // variable unchanged and the call still proceeds.
    if (!(after[i] == before[i])) WriteThrough(after[i], Argument(params, i));
  }
}

// The argument (as DISPPARAMS count) whose fixed integer type the frame could not reach.
UINT MismatchedArgument(const Operation& op, const Args& args) {
  // Only by-value parameters with a fixed integer type are tried. The index is reported in
  // DISPPARAMS order, and 0 is returned when no argument fails the conversion.
  for (size_t i = 0; i < op.params.size() && i < args.size(); ++i) {
    const ParamSpec& param = op.params[i];
    if (param.passing != Passing::kByValue || param.type == ValueType::kVariant) continue;
    try {
      if (param.type == ValueType::kInt8)
        args[i].AsInt8();
      else
        args[i].AsInt32();
    } catch (const std::exception&) {
      return static_cast<UINT>(args.size() - 1 - i);
    }
  }
  return 0;
}

HRESULT FromBoundaryError(const BoundaryError& error, const Operation& op, const Args& args,
                          EXCEPINFO* excepinfo, UINT* arg_error) {
  // Bad count and unknown member pass through as they are; a type mismatch also names the
  // argument, and anything else is reported as an exception.
  switch (error.hresult()) {
    case kDispEBadParamCount:
    case kDispEMemberNotFound: return error.hresult();
    case kDispETypeMismatch:
      if (arg_error != nullptr) *arg_error = MismatchedArgument(op, args);
      return DISP_E_TYPEMISMATCH;
    default: ReportBoundaryError(error, excepinfo); return DISP_E_EXCEPTION;
  }
}

}  // namespace

DispatchObject::DispatchObject(std::unique_ptr<AutomationObject> object)
    : object_(std::move(object)) {
  // A malformed interface id in the table gives GUID_NULL here.
  interface_id_ = GuidFromText(object_->table().identity().interface_id);
  // The module count is raised only once the object is fully built.
  ObjectCreated();
}

DispatchObject::~DispatchObject() {
  try {
    object_.reset();
  } catch (...) {
    // A destruction handler's error has no caller left to reach.
  }
  // The count drops after the wrapped object is gone, even when its destruction threw.
  ObjectDestroyed();
}

HRESULT DispatchObject::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, interface_id_)) {
    *out = static_cast<IDispatch*>(this);
  } else if (IsEqualIID(riid, IID_ISupportErrorInfo)) {
    *out = static_cast<ISupportErrorInfo*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // A successful QueryInterface hands out a new reference, as COM requires.
  AddRef();
  return S_OK;
}

ULONG DispatchObject::AddRef() { return ++references_; }

ULONG DispatchObject::Release() {
  // The decremented value is kept in a local because the members are gone after delete this.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

// No type information is offered, so every index is refused.
HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                      DISPID* dispids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || dispids == nullptr || count == 0) return E_INVALIDARG;
  try {
    // Arguments are passed by position only; their names are not known here.
    for (UINT i = 1; i < count; ++i) dispids[i] = DISPID_UNKNOWN;
    // Only the first name is a member; any further names are argument names.
    const MemberRow* row = object_->table().FindRow(WideToUtf8(names[0]));
    dispids[0] = row != nullptr ? row->dispid : DISPID_UNKNOWN;
    // With count 3 and a known member, dispids[0] holds its dispid but the answer is still
    // DISP_E_UNKNOWNNAME because the argument names are unknown.
    return row != nullptr && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DispatchObject::Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* excepinfo, UINT* arg_error) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // A null params is treated as a call with no arguments.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (params == nullptr) params = &none;
  if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
  // The result is initialised before any failure, so the caller never frees garbage.
  if (result != nullptr) VariantInit(result);
  // Any error object left over from an earlier call is cleared, so it cannot be mistaken for this
  // call's error.
  ClearErrorInfo();
  const Operation* op = ChooseOperation(object_->table(), dispid, flags);
  if (op == nullptr) return DISP_E_MEMBERNOTFOUND;
  if (const HRESULT hr = CheckNamedArguments(*op, *params); FAILED(hr)) return hr;
  try {
    return InvokeOperation(*op, *params, result, excepinfo, arg_error);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT DispatchObject::InvokeOperation(const Operation& op, DISPPARAMS& params, VARIANT* result,
                                        EXCEPINFO* excepinfo, UINT* arg_error) {
  Args args;
  if (const HRESULT hr = ReadArguments(params, args, arg_error); FAILED(hr)) return hr;
  // This copy is the baseline that WriteBackArguments compares against to find which arguments the
  // member changed.
  const Args before = args;
  Variant value;
  HRESULT hr = S_OK;
  try {
    value = object_->Invoke(op.dispid, op.kind, args);
  } catch (const BoundaryError& error) {
    hr = FromBoundaryError(error, op, args, excepinfo, arg_error);
  }
  // Out values a member set before its error reach the caller too.
  WriteBackArguments(params, before, args);
  // A property write returns no value, so the result stays VT_EMPTY.
  if (SUCCEEDED(hr) && result != nullptr && op.kind != MemberKind::kPropertyPut) {
    hr = WriteVariant(value, *result);
  }
  return hr;
}

HRESULT DispatchObject::InterfaceSupportsErrorInfo(REFIID riid) {
  return IsEqualIID(riid, interface_id_) || IsEqualIID(riid, IID_IDispatch) ? S_OK : S_FALSE;
}

}  // namespace sorrel::com
