// Automation VARIANT <-> our Variant.
//
// Read: VT_EMPTY, VT_NULL, VT_BSTR, VT_I1, VT_UI1, VT_I2, VT_I4, VT_R8, VT_BOOL, VT_DATE, the
// same kinds behind VT_BYREF, VT_BYREF|VT_VARIANT (how VBScript passes a variable), and
// VT_ERROR with DISP_E_PARAMNOTFOUND (an omitted argument, read as empty). VT_UI1 becomes a
// 16-bit integer, so that 128..255 keep their value. Any other kind is refused with
// DISP_E_TYPEMISMATCH.
// Write: each of our kinds to its automation kind (text as a new BSTR).
// Pure functions; thread-safe.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>
#include <oleauto.h>

#include "frame/variant.h"

namespace sorrel::com {

// S_OK, or DISP_E_TYPEMISMATCH for a kind we do not take.
HRESULT ReadVariant(const VARIANT& in, Variant& out);

// REQUIRES: out holds nothing that needs freeing (initialised or cleared). S_OK, or
// E_OUTOFMEMORY when a BSTR cannot be made (out is then VT_EMPTY).
HRESULT WriteVariant(const Variant& value, VARIANT& out);

// Stores value in the caller's variable behind a VT_BYREF argument: behind VT_VARIANT any
// kind; behind a typed reference the value converted to that type (VariantChangeType), and
// the variable stays as it was when the conversion fails. A value argument (no VT_BYREF) is
// left alone: the caller cannot see it.
HRESULT WriteThrough(const Variant& value, VARIANT& argument);

}  // namespace sorrel::com
