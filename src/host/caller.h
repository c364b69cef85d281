// Caller: who sends a request to `serve` in browser mode, and from where.
//
// IdentifyCaller decides from plain inputs (a header look-up and the peer's address) whether
// the request comes through a trusted front server and which login it names; it knows no
// HTTP library. The login becomes a contact through ContactDirectory (contact_directory.h).
// Pure; thread-safe.
#pragma once

#include <functional>
#include <string>

#include "host/identity_options.h"

namespace sorrel::host {

// A header's value by name (names compared without regard to case); "" when absent.
using HeaderLookup = std::function<std::string(const std::string& name)>;

struct Caller {
  std::string login;           // as the front server sent it (trimmed)
  std::string contact_id;      // Contacts.ContactID; set once the login is looked up
  std::string client_address;  // the browser's address, canonical
};

struct CallerDecision {
  int http_status = 200;  // 200 identified; 401 no login named; 403 refused
  std::string reason;     // why not, for the answer and the access log
  Caller caller;
};

// Refuses (403) a peer that is no trusted proxy, whatever it sends: only the front server may
// name a user. From a trusted proxy: 401 without the user header; 403 for a login that holds
// a control character; else the login and the client address: the last entry of the
// forwarded header (the one the proxy itself appended), or the peer when there is none. A
// forwarded entry that is no IP address is refused (403): the audit trail would record it.
CallerDecision IdentifyCaller(const IdentityOptions& identity, const HeaderLookup& header,
                              const std::string& peer_address);

}  // namespace sorrel::host
