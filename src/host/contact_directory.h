// ContactDirectory: the contact a front server's login names, from the Contacts table of the
// one database `serve` serves in browser mode.
//
// Case rules: the login is compared with Contacts.Login without regard to the case of ASCII
// letters (lower() of SQLite, PostgreSQL and SQL Server alike; letters beyond ASCII must
// match as stored), after the front server's value is trimmed of blanks. A login matches
// exactly one contact or none: two contacts sharing a login name no one. A contact is
// active when Contacts.Active holds a number other than 0; NULL counts as inactive.
//
// Each look-up opens its own connection, so Find is thread-safe.
#pragma once

#include <string>

#include "host/caller.h"

namespace sorrel {
class Env;
}

namespace sorrel::host {

struct ContactLookup {
  enum class Outcome { kActive, kUnknown, kInactive, kAmbiguous, kFailed };
  Outcome outcome = Outcome::kUnknown;
  std::string contact_id;  // set for kActive
  std::string reason;      // why not, for the answer and the access log
};

class ContactDirectory {
 public:
  // `database`: a file of the embedded database, or a connection string (with "=").
  ContactDirectory(const std::string& database, Env& env);

  ContactLookup Find(const std::string& login) const;

 private:
  std::string connection_string_;
  Env& env_;
};

}  // namespace sorrel::host

namespace sorrel::host {

// The caller of a browser-mode request with its contact looked up: http_status 200 and the
// caller, or the refusal (IdentifyCaller's, or 403 for a login of no, an inactive or more than
// one contact, 503 when the contacts cannot be read).
CallerDecision AuthenticateCaller(const IdentityOptions& identity, const ContactDirectory& directory,
                                  const HeaderLookup& header, const std::string& peer_address);

}  // namespace sorrel::host
