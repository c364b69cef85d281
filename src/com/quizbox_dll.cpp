// Quizbox.dll: the dm class ("UlxQuizbox.dm"), single threading model (no ThreadingModel
// value), and DllInstall for a per-user registration.

#include "com/inproc_server.h"
#include "quizbox/dm.h"

namespace sorrel::com {

const InprocServer& ThisServer() {
  static const InprocServer server{&DmInterface, &RegisterDm, nullptr};
  return server;
}

}  // namespace sorrel::com

using namespace sorrel::com;

// regsvr32 /i:user /n Quizbox.dll registers for the current user only. Install: register,
// and take back what was written when that fails; not install: unregister.
STDAPI DllInstall(BOOL install, PCWSTR command_line) {
  const bool per_user = command_line != nullptr && _wcsicmp(command_line, L"user") == 0;
  const RegistrationScope scope = per_user ? RegistrationScope::kUser : RegistrationScope::kMachine;
  if (!install) return UnregisterThisServer(scope);
  const HRESULT hr = RegisterThisServer(scope);
  if (hr == E_FAIL) UnregisterThisServer(scope);
  return hr;
}
