/*
 * Decides who a browser-mode request comes from. Only a trusted proxy's peer is heard; its user
 * header gives the login, and the forwarded header's last entry, or else the peer, gives the
 * client address.
 */
#include "host/caller.h"

#include <algorithm>

#include "common/div_utls.h"

namespace sorrel::host {
namespace {

bool HasControlCharacter(const std::string& text) {
  // Control characters and DEL (0x7f) are both refused.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; });
}

CallerDecision Refused(int status, std::string reason) {
  CallerDecision decision;
  decision.http_status = status;
  decision.reason = std::move(reason);
  return decision;
}

bool IsTrusted(const IdentityOptions& identity, const std::string& peer) {
  // Proxies are compared in canonical form, so two spellings of one address match.
  return std::any_of(identity.trusted_proxies.begin(), identity.trusted_proxies.end(),
                     [&](const std::string& proxy) { return CanonicalAddress(proxy) == peer; });
}

}  // namespace

CallerDecision IdentifyCaller(const IdentityOptions& identity, const HeaderLookup& header,
                              const std::string& peer_address) {
  const std::string peer = CanonicalAddress(peer_address);
  if (peer.empty() || !IsTrusted(identity, peer)) {
    return Refused(403, "requests come through the front server; " + peer_address + " is not a trusted proxy");
  }
  const std::string login = Trim(header(identity.user_header));
  if (login.empty()) return Refused(401, "the front server named no user (" + identity.user_header + ")");
  if (HasControlCharacter(login)) return Refused(403, "the login holds a control character");

  CallerDecision decision;
  decision.caller.login = login;
  decision.caller.client_address = peer;
  const std::string forwarded = header(identity.forwarded_header);
  if (!forwarded.empty()) {
    const size_t comma = forwarded.find_last_of(',');
    // "a, b" gives b, the entry the trusted proxy appended; the earlier entries come from the
    // client and are ignored.
    const std::string last = Trim(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1));
    decision.caller.client_address = CanonicalAddress(last);
    if (decision.caller.client_address.empty()) {
      return Refused(403, "the forwarded client address is no IP address");
    }
  }
  return decision;
}

}  // namespace sorrel::host
