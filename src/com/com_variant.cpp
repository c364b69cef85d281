/*
 * Translates between COM VARIANTs and the program's Variant. ReadVariant follows one level of
 * VT_VARIANT reference, reads an omitted argument as empty, and hands by-value or typed
 * by-reference data to ReadSimple. WriteVariant builds a fresh VARIANT. WriteThrough uses that
 * VARIANT to store a result into a by-reference argument, converted to the argument's declared
 * type.
 */
#include "com/com_variant.h"

#include "com/bstr_text.h"

namespace sorrel::com {
namespace {

// The simple kinds, by value or behind a typed reference.
HRESULT ReadSimple(VARTYPE type, const void* data, Variant& out) {
  switch (type) {
    case VT_EMPTY: out = Variant(); return S_OK;
    case VT_NULL: out = Variant::Null(); return S_OK;
    case VT_BSTR: out = Variant::Text(Utf8FromBstr(*static_cast<const BSTR*>(data))); return S_OK;
    case VT_I1: out = Variant::Int8(*static_cast<const signed char*>(data)); return S_OK;
    // An unsigned byte (0 to 255) does not fit Int8, so it is read as Int16, and 200 stays 200.
    case VT_UI1: out = Variant::Int16(*static_cast<const BYTE*>(data)); return S_OK;
    case VT_I2: out = Variant::Int16(*static_cast<const SHORT*>(data)); return S_OK;
    case VT_I4: out = Variant::Int32(*static_cast<const LONG*>(data)); return S_OK;
    case VT_R8: out = Variant::Double(*static_cast<const double*>(data)); return S_OK;
    case VT_BOOL:
      out = Variant::Bool(*static_cast<const VARIANT_BOOL*>(data) != VARIANT_FALSE);
      return S_OK;
    case VT_DATE: out = Variant::Date(*static_cast<const DATE*>(data)); return S_OK;
    // Any other kind, such as VT_CY, VT_DISPATCH or an array, gives a type mismatch.
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Where a VARIANT keeps a value of the simple kinds (the union's first member).
const void* ValueOf(const VARIANT& v) { return &v.bVal; }

}  // namespace

HRESULT ReadVariant(const VARIANT& in, Variant& out) {
  const VARTYPE type = V_VT(&in);
  if (type == (VT_BYREF | VT_VARIANT)) {
    const VARIANT* target = V_VARIANTREF(&in);
    // A reference to a reference is no variable a script can hold.
    if (target == nullptr || (V_VT(target) & VT_BYREF) != 0) return DISP_E_TYPEMISMATCH;
    return ReadVariant(*target, out);
  }
  // A caller that omits an optional argument passes VT_ERROR holding DISP_E_PARAMNOTFOUND, and
  // that reads as empty rather than as an error.
  if (type == VT_ERROR && V_ERROR(&in) == DISP_E_PARAMNOTFOUND) {
    out = Variant();
    return S_OK;
  }
  if ((type & VT_BYREF) != 0) {
    const VARTYPE base = type & ~VT_BYREF;
    if (V_BYREF(&in) == nullptr || base == VT_EMPTY || base == VT_NULL) return DISP_E_TYPEMISMATCH;
    return ReadSimple(base, V_BYREF(&in), out);
  }
  return ReadSimple(type, ValueOf(in), out);
}

HRESULT WriteVariant(const Variant& value, VARIANT& out) {
  // VariantInit makes out VT_EMPTY first, so kEmpty needs no further step. An early failure also
  // leaves out holding nothing to free.
  VariantInit(&out);
  switch (value.type()) {
    case VarType::kEmpty: return S_OK;
    case VarType::kNull: V_VT(&out) = VT_NULL; return S_OK;
    case VarType::kText: {
      BSTR text = BstrFromUtf8(value.AsText());
      if (text == nullptr) return E_OUTOFMEMORY;
      V_VT(&out) = VT_BSTR;
      V_BSTR(&out) = text;
      return S_OK;
    }
    case VarType::kInt8:
      V_VT(&out) = VT_I1;
      V_I1(&out) = static_cast<CHAR>(value.AsInt32());
      return S_OK;
    case VarType::kInt16:
      V_VT(&out) = VT_I2;
      V_I2(&out) = static_cast<SHORT>(value.AsInt32());
      return S_OK;
    case VarType::kInt32:
      V_VT(&out) = VT_I4;
      V_I4(&out) = value.AsInt32();
      return S_OK;
    case VarType::kDouble:
      V_VT(&out) = VT_R8;
      V_R8(&out) = value.AsDouble();
      return S_OK;
    case VarType::kBool:
      V_VT(&out) = VT_BOOL;
      V_BOOL(&out) = value.AsBool() ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case VarType::kDate:
      V_VT(&out) = VT_DATE;
      V_DATE(&out) = value.AsDate();
      return S_OK;
  }
  return S_OK;
}

HRESULT WriteThrough(const Variant& value, VARIANT& argument) {
  const VARTYPE type = V_VT(&argument);
  // An argument passed by value, or a reference with a null pointer, has nowhere to write to, so
  // nothing is written and S_OK is returned.
  if ((type & VT_BYREF) == 0 || V_BYREF(&argument) == nullptr) return S_OK;
  VARIANT fresh;
  HRESULT hr = WriteVariant(value, fresh);
  if (FAILED(hr)) return hr;
  if (type == (VT_BYREF | VT_VARIANT)) {
    // The caller's variant is cleared before it is overwritten, so that a BSTR or interface it
    // held is released.
    VariantClear(V_VARIANTREF(&argument));
    *V_VARIANTREF(&argument) = fresh;  // the caller's variable takes over the BSTR
    return S_OK;
  }
  const VARTYPE base = type & ~VT_BYREF;
  // The value is converted in place to the argument's declared type, so a Text "12" sent to a
  // VT_BYREF|VT_I4 argument becomes the integer 12. A failed conversion returns its HRESULT and
  // leaves the caller's variable as it was.
  hr = VariantChangeType(&fresh, &fresh, 0, base);
  if (SUCCEEDED(hr)) {
    switch (base) {
      case VT_BSTR:
        SysFreeString(*V_BSTRREF(&argument));
        *V_BSTRREF(&argument) = V_BSTR(&fresh);  // taken over, not freed below
        return S_OK;
      case VT_I1: *V_I1REF(&argument) = V_I1(&fresh); break;
      case VT_UI1: *V_UI1REF(&argument) = V_UI1(&fresh); break;
      case VT_I2: *V_I2REF(&argument) = V_I2(&fresh); break;
      case VT_I4: *V_I4REF(&argument) = V_I4(&fresh); break;
      case VT_R8: *V_R8REF(&argument) = V_R8(&fresh); break;
      case VT_BOOL: *V_BOOLREF(&argument) = V_BOOL(&fresh); break;
      case VT_DATE: *V_DATEREF(&argument) = V_DATE(&fresh); break;
      default: hr = DISP_E_TYPEMISMATCH; break;
    }
  }
  // Clears fresh on every path that reaches here, including a failed conversion and an unsupported
  // type. The VT_BSTR case returned earlier, so the string the caller now owns is not freed.
  VariantClear(&fresh);
  return hr;
}

}  // namespace sorrel::com
