// IdentityOptions: who may say who is calling `serve`, and the checks made at start.
//
// Two deployment modes, chosen by configuration (`--identity`):
//   page-server  A trusted program (the page server) calls /invoke with the bearer token and
//                writes `userid` and `ip` from its own session. Listening on anything but
//                loopback without a token is refused at start.
//   browser      Browsers reach serve through an authenticating front server (a reverse
//                proxy doing the login). The front server names the logged-in user in a
//                header (`--user-header`, default X-Remote-User) that serve believes only
//                from the addresses named by `--trusted-proxy`; serve then writes `userid`,
//                `ip` and every contact-id argument itself and applies the page rules
//                (page_rules.h). Serves exactly one database (the one whose Contacts the
//                logins are looked up in).
// Plain data and pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

namespace sorrel::host {

enum class IdentityMode { kPageServer, kBrowser };

struct IdentityOptions {
  IdentityMode mode = IdentityMode::kPageServer;
  std::vector<std::string> trusted_proxies;          // IP addresses, compared as addresses
  std::string user_header = "X-Remote-User";         // set by the front server
  std::string forwarded_header = "X-Forwarded-For";  // the client address, last entry
};

// "page-server" or "browser"; throws std::runtime_error for another name.
IdentityMode IdentityModeNamed(const std::string& name);

// True for "localhost" and the loopback addresses (127.0.0.0/8, ::1).
bool IsLoopbackHost(const std::string& host);

// The address in canonical text ("::ffff:127.0.0.1" and "127.0.0.1" both "127.0.0.1"), or
// "" when `text` is no IP address.
std::string CanonicalAddress(const std::string& text);

// Throws std::runtime_error, saying what to change, when the options would serve callers
// nobody vouches for: page-server mode on a non-loopback address without a token; browser
// mode without a trusted proxy, with a proxy that is no IP address, or with other than one
// database.
void CheckIdentityAtStart(const IdentityOptions& identity, const std::string& listen_host,
                          bool has_token, size_t database_count);

}  // namespace sorrel::host
