/*
 * Reads the identity mode's name, brings IP address text to one canonical form, and checks at
 * start that the options leave no caller unvouched for. CheckIdentityAtStart builds on
 * IsLoopbackHost, which builds on CanonicalAddress; the only failure any of them signals is a
 * thrown std::runtime_error.
 */
#include "host/identity_options.h"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

namespace sorrel::host {

IdentityMode IdentityModeNamed(const std::string& name) {
  if (name == "page-server") return IdentityMode::kPageServer;
  if (name == "browser") return IdentityMode::kBrowser;
  throw std::runtime_error("--identity is \"page-server\" or \"browser\", not \"" + name + "\"");
}

std::string CanonicalAddress(const std::string& text) {
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    char out[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &v4, out, sizeof(out));
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return "";
  // An IPv4-mapped IPv6 address keeps its IPv4 part in the last four bytes and is printed as plain
  // IPv4, so it matches the loopback and proxy comparisons made on IPv4 text.
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, &v6.s6_addr[12], sizeof(v4));
    char out[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &v4, out, sizeof(out));
  }
  char out[INET6_ADDRSTRLEN];
  return inet_ntop(AF_INET6, &v6, out, sizeof(out));
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  const std::string address = CanonicalAddress(host);
  // A host name other than localhost canonicalizes to "" and so counts as not loopback, even if it
  // would resolve to 127.0.0.1.
  return address == "::1" || address.rfind("127.", 0) == 0;
}

void CheckIdentityAtStart(const IdentityOptions& identity, const std::string& listen_host,
                          bool has_token, size_t database_count) {
  if (identity.mode == IdentityMode::kPageServer) {
    if (!has_token && !IsLoopbackHost(listen_host)) {
      throw std::runtime_error("listening on " + listen_host +
                               " without a bearer token would let anyone on the network act as "
                               "any user: give --token-file, listen on 127.0.0.1, or use "
                               "--identity browser behind an authenticating front server");
    }
    return;
  }
  if (identity.trusted_proxies.empty()) {
    throw std::runtime_error("--identity browser needs --trusted-proxy: the address of the front "
                             "server that logs users in");
  }
  for (const std::string& proxy : identity.trusted_proxies) {
    // A proxy given as a host name canonicalizes to "" and is refused here.
    if (CanonicalAddress(proxy).empty()) {
      throw std::runtime_error("--trusted-proxy " + proxy + " is not an IP address");
    }
  }
  if (database_count != 1) {
    throw std::runtime_error("--identity browser serves exactly one --database (its Contacts name "
                             "the users), not " + std::to_string(database_count));
  }
  if (identity.user_header.empty()) throw std::runtime_error("--user-header names no header");
}

}  // namespace sorrel::host
