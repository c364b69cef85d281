/*
 * Turns a BoundaryError into what COM callers read: the EXCEPINFO fields for Invoke, and an
 * IErrorInfo set as the thread's error object.
 */
#include "com/error_info.h"

#include <oleauto.h>

#include "com/bstr_text.h"
#include "com/guid_text.h"
#include "frame/wide_text.h"

namespace sorrel::com {
namespace {

void SetThreadErrorInfo(const BoundaryError& error) {
  ICreateErrorInfo* create = nullptr;
  // When the error object cannot be created, the thread's error object is left as it was and
  // nothing is reported.
  if (FAILED(CreateErrorInfo(&create))) return;
  const std::wstring source = Utf8ToWide(error.source());
  const std::wstring description = Utf8ToWide(error.description());
  create->SetGUID(GuidFromText(error.interface_id()));
  create->SetSource(const_cast<LPOLESTR>(source.c_str()));
  create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    // SetErrorInfo keeps its own reference; the local ones are released.
    info->Release();
  }
  create->Release();
}

}  // namespace

void ReportBoundaryError(const BoundaryError& error, EXCEPINFO* excepinfo) {
  if (excepinfo != nullptr) {
    *excepinfo = EXCEPINFO{};
    excepinfo->bstrSource = BstrFromUtf8(error.source());
    excepinfo->bstrDescription = BstrFromUtf8(error.description());
    excepinfo->scode = error.hresult();
  }
  SetThreadErrorInfo(error);
}

void ClearErrorInfo() { SetErrorInfo(0, nullptr); }

}  // namespace sorrel::com
