// The identity rules of browser mode that need no server: who may name a user, the checks at
// start, the look-up of a login, and the page rules table walked against both interfaces.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "frame/ascii_case.h"
#include "frame/dispatch_table.h"
#include "host/caller.h"
#include "host/contact_directory.h"
#include "host/identity_options.h"
#include "host/page_rules.h"
#include "support/test_database.h"

namespace sorrel {
namespace {

using host::CallerDecision;
using host::IdentityMode;
using host::IdentityOptions;

// Builds browser-mode options whose trusted proxies default to the IPv4 loopback address alone.
// Passing an empty list gives browser mode with no proxy at all, which the start checks below must
// refuse.
IdentityOptions BrowserMode(std::vector<std::string> proxies = {"127.0.0.1"}) {
  IdentityOptions options;
  options.mode = IdentityMode::kBrowser;
  options.trusted_proxies = std::move(proxies);
  return options;
}

// Wraps a map as the header lookup that IdentifyCaller takes. The map is captured by value, so the
// lookup stays usable after the argument is gone. A header that is absent reads as an empty
// string, so to the caller an absent header and an empty one look the same.
host::HeaderLookup Headers(std::map<std::string, std::string> headers) {
  return [headers](const std::string& name) {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  };
}

TEST(IdentifyCaller, OnlyATrustedProxyMayNameTheUserAndTheClientAddress) {
  struct Case {
    const char* what;
    std::vector<std::string> proxies;
    std::map<std::string, std::string> headers;
    std::string peer;
    int status;
    std::string login, address;
  };
  const Case cases[] = {
      {"untrusted peer with the header", {"10.0.0.1"}, {{"X-Remote-User", "ben"}}, "127.0.0.1", 403, "", ""},
      {"peer that is no address", {"127.0.0.1"}, {{"X-Remote-User", "ben"}}, "", 403, "", ""},
      {"trusted proxy without a user", {"127.0.0.1"}, {}, "127.0.0.1", 401, "", ""},
      {"blank user", {"127.0.0.1"}, {{"X-Remote-User", "  "}}, "127.0.0.1", 401, "", ""},
      {"user with a control character", {"127.0.0.1"}, {{"X-Remote-User", "ben\nanna"}}, "127.0.0.1", 403, "", ""},
      {"no forwarded header: the peer", {"127.0.0.1"}, {{"X-Remote-User", " ben "}}, "127.0.0.1", 200, "ben", "127.0.0.1"},
      {"forwarded: the entry the proxy appended", {"127.0.0.1"},
       {{"X-Remote-User", "ben"}, {"X-Forwarded-For", "6.6.6.6, 192.0.2.7"}}, "127.0.0.1", 200, "ben", "192.0.2.7"},
      {"forwarded entry that is no address", {"127.0.0.1"},
       {{"X-Remote-User", "ben"}, {"X-Forwarded-For", "1.2.3.4, evil'--"}}, "127.0.0.1", 403, "", ""},
      {"IPv4 peer seen as IPv6", {"127.0.0.1"}, {{"X-Remote-User", "ben"}}, "::ffff:127.0.0.1", 200, "ben", "127.0.0.1"},
      {"IPv6 proxy", {"::1"}, {{"X-Remote-User", "ben"}}, "0:0:0:0:0:0:0:1", 200, "ben", "::1"},
  };
  for (const Case& c : cases) {
    const CallerDecision decision = host::IdentifyCaller(BrowserMode(c.proxies), Headers(c.headers), c.peer);
    EXPECT_EQ(decision.http_status, c.status) << c.what;
    // Only a decision of 200 is checked for its login and address. Any refusal must instead carry
    // a non-empty reason.
    if (c.status == 200) {
      EXPECT_EQ(decision.caller.login, c.login) << c.what;
      EXPECT_EQ(decision.caller.client_address, c.address) << c.what;
    } else {
      EXPECT_FALSE(decision.reason.empty()) << c.what;
    }
  }
}

TEST(CheckIdentityAtStart, RefusesToServeCallersNobodyVouchesFor) {
  // Default-constructed options, which the case names below call the page server.
  const IdentityOptions page_server;
  struct Case {
    const char* what;
    IdentityOptions identity;
    std::string host;
    bool token;
    size_t databases;
    bool starts;
  };
  const Case cases[] = {
      {"page server on loopback without a token", page_server, "127.0.0.1", false, 2, true},
      {"page server on localhost without a token", page_server, "localhost", false, 1, true},
      {"page server on ::1 without a token", page_server, "::1", false, 1, true},
      {"page server on every address without a token", page_server, "0.0.0.0", false, 1, false},
      {"page server on a LAN address without a token", page_server, "192.168.1.5", false, 1, false},
      {"page server on every address with a token", page_server, "0.0.0.0", true, 1, true},
      {"browser mode behind a proxy", BrowserMode(), "0.0.0.0", false, 1, true},
      {"browser mode without a proxy", BrowserMode({}), "127.0.0.1", false, 1, false},
      {"browser mode with a proxy name", BrowserMode({"front.example"}), "127.0.0.1", false, 1, false},
      {"browser mode with two databases", BrowserMode(), "127.0.0.1", false, 2, false},
  };
  for (const Case& c : cases) {
    if (c.starts) {
      EXPECT_NO_THROW(host::CheckIdentityAtStart(c.identity, c.host, c.token, c.databases)) << c.what;
    } else {
      EXPECT_THROW(host::CheckIdentityAtStart(c.identity, c.host, c.token, c.databases), std::runtime_error) << c.what;
    }
  }
}

TEST(ContactDirectory, ALoginNamesOneActiveContactWithoutRegardToCase) {
  // Three edits to the demo data before the lookups. Carla is made inactive with 0 and Dora with
  // NULL, and both are expected to read as inactive. Renaming frieda to gustav yields the
  // ambiguous result for "gustav".
  testing::TestDatabase database(testing::TestDatabase::Content::kDemo);
  database.Exec("update Contacts set Active = 0 where Login = 'carla'");
  database.Exec("update Contacts set Active = NULL where Login = 'dora'");
  database.Exec("update Contacts set Login = 'gustav' where Login = 'frieda'");
  const host::ContactDirectory directory(database.file(), database.env());
  using Outcome = host::ContactLookup::Outcome;
  const struct {
    const char* login;
    Outcome outcome;
    const char* contact;
  } cases[] = {
      {"anna", Outcome::kActive, "20150101000000001"},
      {"ANNA", Outcome::kActive, "20150101000000001"},
      {"Ben", Outcome::kActive, "20150101000000002"},
      {"nobody", Outcome::kUnknown, ""},
      {"anna'--", Outcome::kUnknown, ""},
      {"carla", Outcome::kInactive, ""},
      {"dora", Outcome::kInactive, ""},
      {"gustav", Outcome::kAmbiguous, ""},
  };
  for (const auto& c : cases) {
    const host::ContactLookup found = directory.Find(c.login);
    EXPECT_EQ(found.outcome, c.outcome) << c.login;
    EXPECT_EQ(found.contact_id, c.contact) << c.login;
  }
  // A database file in a folder that does not exist must give kFailed, not kUnknown. This keeps a
  // broken directory apart from a login nobody has.
  const host::ContactDirectory broken(database.dir().File("missing/none.db"), database.env());
  EXPECT_EQ(broken.Find("anna").outcome, Outcome::kFailed);
}

// Operations of both interfaces, each kind a member supports.
std::vector<std::pair<std::string, const Operation*>> AllOperations() {
  // Each pair is the ProgID of its table and one operation. A property with both a getter and a
  // putter yields two entries, one for each kind that Find returns.
  std::vector<std::pair<std::string, const Operation*>> out;
  for (const DispatchTable* table : {&WebUtlsInterface(), &DmInterface()}) {
    for (const MemberRow& row : table->rows()) {
      for (MemberKind kind : {MemberKind::kMethod, MemberKind::kPropertyGet, MemberKind::kPropertyPut}) {
        if (const Operation* operation = table->Find(row.name, kind)) {
          out.emplace_back(table->identity().progid, operation);
        }
      }
    }
  }
  return out;
}

// Every member is either opened by a rule or deliberately left out. (Which of its values
// name the user or the address is the dispatch table's to say: guard_table_test.cpp.)
TEST(PageRules, EveryMemberHasARuleOrIsRefused) {
  // Names here are the ProgID and the member name joined by a dot. The check runs in both
  // directions. The first loop requires a rule for every operation except these two, and forbids
  // one for these two. The second loop requires every rule to name a member that the dispatch
  // table actually has.
  const std::set<std::string> refused = {"Sorrel.WebUtls.FileProperties", "UlxQuizbox.dm.zuka"};
  for (const auto& [progid, operation] : AllOperations()) {
    const std::string name = progid + "." + operation->name;
    const host::PageRule* rule = host::PageRuleOf(progid, *operation);
    if (refused.count(name)) {
      EXPECT_EQ(rule, nullptr) << name;
      continue;
    }
    EXPECT_NE(rule, nullptr) << name << " has no page rule";
  }
  for (const host::PageRule& rule : host::PageRules()) {
    // The ProgID is compared without regard to case. Any rule whose ProgID is not Sorrel.WebUtls
    // is looked up in the dm table.
    const DispatchTable& table = EqualsIgnoringCase(rule.progid, "Sorrel.WebUtls") ? WebUtlsInterface() : DmInterface();
    EXPECT_NE(table.Find(rule.member, rule.kind), nullptr) << rule.progid << "." << rule.member << " names no member";
  }
}

}  // namespace
}  // namespace sorrel
