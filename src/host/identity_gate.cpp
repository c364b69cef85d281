/*
 * Keeps the identity options and, in browser mode only, a contact directory on the single
 * database; Admit and Run both branch on whether that directory exists, so without it every
 * request is admitted and runs under the access policy alone.
 */
#include "host/identity_gate.h"

#include "host/acting_user_guard.h"

namespace sorrel::host {

IdentityGate::IdentityGate(const IdentityOptions& identity, const std::string& listen_host, bool has_token,
                           const std::vector<std::string>& databases, Env& env)
    : identity_(identity), env_(env) {
  CheckIdentityAtStart(identity, listen_host, has_token, databases.size());
  if (identity.mode == IdentityMode::kBrowser) {
    // front() relies on CheckIdentityAtStart, which has already thrown unless browser mode names
    // exactly one database.
    directory_ = std::make_unique<ContactDirectory>(databases.front(), env);
  }
}

CallerDecision IdentityGate::Admit(const HeaderLookup& header, const std::string& peer_address) const {
  if (!directory_) return {};
  return AuthenticateCaller(identity_, *directory_, header, peer_address);
}

InvokeOutcome IdentityGate::Run(std::string_view body, const Caller& caller, StepGuard& access_policy) const {
  if (!directory_) return RunInvokeRequest(body, env_, &access_policy);
  ActingUserGuard acting_user(caller, access_policy, env_);
  return RunInvokeRequest(body, env_, &acting_user);
}

}  // namespace sorrel::host
