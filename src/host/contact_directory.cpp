/*
 * Turns a login into an active contact of the served database and joins that look-up to
 * IdentifyCaller. Find opens a connection on each call and sorts the result into unknown,
 * ambiguous, inactive, active or failed. AuthenticateCaller maps these outcomes to 200, 403 or
 * 503.
 */
#include "host/contact_directory.h"

#include "common/sql_quote.h"
#include "db/connection.h"
#include "db/result_set.h"

namespace sorrel::host {
namespace {

ContactLookup Refused(ContactLookup::Outcome outcome, std::string reason) {
  ContactLookup lookup;
  lookup.outcome = outcome;
  lookup.reason = std::move(reason);
  return lookup;
}

bool IsActive(const db::Value& active) {
  if (active.IsNull()) return false;
  try {
    // A value that is not a number counts as inactive rather than failing the look-up.
    return active.AsInteger() != 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

ContactDirectory::ContactDirectory(const std::string& database, Env& env)
    : connection_string_(database.find('=') == std::string::npos ? "Data Source=" + database : database),
      env_(env) {}

ContactLookup ContactDirectory::Find(const std::string& login) const {
  using Outcome = ContactLookup::Outcome;
  try {
    db::Connection cn(env_);
    cn.SetConnectionString(connection_string_);
    auto rows = cn.OpenQuery("select ContactID, Active from Contacts where lower(Login) = lower(" +
                                 Quoted(login) + ")", true);
    if (rows->Eof()) return Refused(Outcome::kUnknown, "no contact has the login \"" + login + "\"");
    ContactLookup found;
    found.contact_id = rows->Field("ContactID").AsText();
    const bool active = IsActive(rows->Field("Active"));
    // A second row makes the login ambiguous. This is tested before activity, so two contacts
    // sharing a login are refused even if one of them is active.
    rows->Next();
    if (!rows->Eof()) return Refused(Outcome::kAmbiguous, "more than one contact has the login \"" + login + "\"");
    if (!active) return Refused(Outcome::kInactive, "the contact of \"" + login + "\" is not active");
    found.outcome = Outcome::kActive;
    return found;
  } catch (const std::exception& e) {
    // Any error in connecting or reading becomes kFailed, which AuthenticateCaller answers with
    // 503 rather than 403.
    return Refused(Outcome::kFailed, std::string("the contacts could not be read: ") + e.what());
  }
}

CallerDecision AuthenticateCaller(const IdentityOptions& identity, const ContactDirectory& directory,
                                  const HeaderLookup& header, const std::string& peer_address) {
  CallerDecision decision = IdentifyCaller(identity, header, peer_address);
  if (decision.http_status != 200) return decision;
  const ContactLookup contact = directory.Find(decision.caller.login);
  if (contact.outcome == ContactLookup::Outcome::kActive) {
    decision.caller.contact_id = contact.contact_id;
    return decision;
  }
  decision.http_status = contact.outcome == ContactLookup::Outcome::kFailed ? 503 : 403;
  decision.reason = contact.reason;
  return decision;
}

}  // namespace sorrel::host
