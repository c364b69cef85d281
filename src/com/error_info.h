// The boundary's error as a COM caller receives it.
//
// A member's error reaches a late-bound caller as DISP_E_EXCEPTION with EXCEPINFO (source =
// the ProgID, description = the message, scode = the boundary's hresult), and every caller,
// early-bound ones too, through the thread's error object (SetErrorInfo with the same
// source, description and the interface id). Thread-safe: the error object is per thread.
#pragma once

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>
#include <oaidl.h>

#include "frame/boundary_error.h"

namespace sorrel::com {

// REQUIRES: excepinfo, when given, holds nothing that needs freeing. Fills it (when given)
// and sets the thread's error object.
void ReportBoundaryError(const BoundaryError& error, EXCEPINFO* excepinfo);

// Clears the thread's error object, as a call that succeeds must.
void ClearErrorInfo();

}  // namespace sorrel::com
