// IdentityGate: everything `serve` does about who is calling, behind two calls, so that an
// HTTP layer needs only a few lines to use it:
//
//   IdentityGate gate(options.identity, options.host, has_token, options.databases, env);
//   CallerDecision decision = gate.Admit(header_lookup, peer_address);   // before routing
//   if (decision.http_status != 200) answer decision.http_status with decision.reason;
//   InvokeOutcome outcome = gate.Run(body, decision.caller, access_policy); // for /invoke
//
// In page-server mode Admit lets every request through with no caller (the bearer token is
// the HTTP layer's check) and Run runs the request under the access policy alone. In browser
// mode Admit names the caller (AuthenticateCaller) and Run runs the request as the caller
// under the page rules (ActingUserGuard) and the access policy.
// Built once; Admit and Run are thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/caller.h"
#include "host/contact_directory.h"
#include "host/identity_options.h"
#include "host/invoke_request.h"

namespace sorrel {
class Env;
}

namespace sorrel::host {

class IdentityGate {
 public:
  // Throws std::runtime_error for options that would serve callers nobody vouches for
  // (CheckIdentityAtStart).
  IdentityGate(const IdentityOptions& identity, const std::string& listen_host, bool has_token,
               const std::vector<std::string>& databases, Env& env);

  bool BrowserMode() const { return directory_ != nullptr; }
  CallerDecision Admit(const HeaderLookup& header, const std::string& peer_address) const;
  InvokeOutcome Run(std::string_view body, const Caller& caller, StepGuard& access_policy) const;

 private:
  IdentityOptions identity_;
  Env& env_;
  std::unique_ptr<ContactDirectory> directory_;  // browser mode only
};

}  // namespace sorrel::host
