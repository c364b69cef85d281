// The guards of serve, member by member: every value of both interfaces that names a
// database, a place in the file system, the acting user or the client's address is checked
// or bound, and every value whose name says so carries that role in the dispatch table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "frame/ascii_case.h"
#include "frame/object_registry.h"
#include "host/access_policy.h"
#include "host/acting_user_guard.h"
#include "host/guarded_arguments.h"
#include "host/page_rules.h"
#include "quizbox/dm.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

namespace fs = std::filesystem;
using host::StepRefused;

// What a value names, as the test compares it: the three place roles count as one.
std::string NamesOfRole(ArgumentRole role) {
  switch (role) {
    case ArgumentRole::kDatabase: return "database";
    case ArgumentRole::kFolder:
    case ArgumentRole::kFolderPrefix:
    case ArgumentRole::kFile: return "place";
    case ArgumentRole::kContact: return "contact";
    case ArgumentRole::kClientAddress: return "client address";
    case ArgumentRole::kDocument: return "document";
    case ArgumentRole::kPlain: break;
  }
  return "nothing";
}

// What a value's name says it names: a parameter's own name, a written property's name.
// Held against the tables, so a member added without its roles does not slip past.
std::string NamesOfName(const std::string& name) {
  const std::pair<const char*, const char*> known[] = {
      {"conn", "database"},    {"cn", "database"},          {"ConStr", "database"},
      {"docpath", "place"},    {"filename", "place"},       {"rhLngFile", "place"},
      {"userid", "contact"},   {"contactid", "contact"},    {"ip", "client address"},
      {"docid", "document"},   {"DocumentID", "document"},
  };
  for (const auto& [spelled, names] : known) {
    if (EqualsIgnoringCase(name, spelled)) return names;
  }
  return "nothing";
}

struct Step {
  std::string progid;
  const Operation* operation;
  std::string Label() const { return progid + "." + operation->name + " (" + MemberKindName(operation->kind) + ")"; }
};

std::vector<Step> AllOperations() {
  std::vector<Step> steps;
  for (const DispatchTable* table : {&WebUtlsInterface(), &DmInterface()}) {
    for (const Operation& operation : table->operations()) steps.push_back({table->identity().progid, &operation});
  }
  return steps;
}

// The guard's reason for refusing what `step` does, or "" when it lets it through.
template <typename Action>
std::string RefusalOf(Action action) {
  try {
    action();
  } catch (const StepRefused& e) {
    return e.what();
  }
  return "";
}

// Lets every step through: the acting-user guard's own binding is what is looked at.
class LetThrough : public host::StepGuard {
 public:
  void Check(const std::string&, const Operation&, const Args&) override {}
};

class GuardTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWebUtls();
    RegisterDm();
    fs::create_directories(dir_.File("root/docs"));
    fs::create_directories(dir_.File("outside"));
    testing::WriteFileBytes(dir_.File("allowed.db"), "");
  }

  // A value of that role that the policy lets through, and one it must refuse.
  std::string Inside(ArgumentRole role) const {
    if (role == ArgumentRole::kDatabase) return "Data Source=" + dir_.File("allowed.db");
    return dir_.File(role == ArgumentRole::kFile ? "root/docs/a.docx" : "root/docs/");
  }
  std::string Outside(ArgumentRole role) const {
    if (role == ArgumentRole::kDatabase) return "Data Source=" + dir_.File("other.db");
    return dir_.File(role == ArgumentRole::kFile ? "outside/a.docx" : "outside/");
  }

  // Every database and place value of the step lets the step through when it lies inside,
  // and stops it alone when it lies outside.
  void ExpectPolicyChecks(const Step& step) {
    host::AccessPolicy policy({dir_.File("allowed.db")}, {dir_.File("root")});
    const std::vector<host::GuardedArgument> guarded = host::DatabasesAndPlacesOf(*step.operation);
    Args inside(step.operation->params.size());
    for (const host::GuardedArgument& argument : guarded) inside[argument.index] = Variant::Text(Inside(argument.role));
    EXPECT_NO_THROW(policy.Check(step.progid, *step.operation, inside)) << step.Label();
    for (const host::GuardedArgument& argument : guarded) {
      Args args = inside;
      args[argument.index] = Variant::Text(Outside(argument.role));
      EXPECT_THROW(policy.Check(step.progid, *step.operation, args), StepRefused)
          << step.Label() << " lets value " << argument.index << " name what lies outside";
    }
  }

  // In browser mode, a contact value naming another user stops the step, and contact and
  // address values reach the member as the caller's. A member without a page rule is
  // refused whatever its values.
  void ExpectCallerBound(const Step& step) {
    const std::vector<host::GuardedArgument> bound = host::IdentityValuesOf(*step.operation);
    if (bound.empty()) return;
    const host::Caller caller{"anna", "20150101000000001", "10.0.0.7"};
    LetThrough inner;
    host::ActingUserGuard guard(caller, inner, env_);
    auto object = ObjectRegistry::Instance().Create(step.progid, env_);
    ASSERT_NE(object, nullptr) << step.progid;
    const bool opened = host::PageRuleOf(step.progid, *step.operation) != nullptr;

    Args foreign(step.operation->params.size());
    for (const host::GuardedArgument& argument : bound) foreign[argument.index] = Variant::Text("20150101000000099");
    const bool names_contact = std::any_of(bound.begin(), bound.end(), [](const host::GuardedArgument& argument) {
      return argument.role == ArgumentRole::kContact;
    });
    const std::string refusal = RefusalOf([&] { guard.CheckOnObject(*object, *step.operation, foreign); });
    if (!opened) {
      EXPECT_NE(refusal.find("not open to browsers"), std::string::npos) << step.Label() << ": " << refusal;
      return;
    }
    if (names_contact) {
      // Refused for naming another user, not later by the rule's own check.
      EXPECT_NE(refusal.find("names the user 20150101000000099"), std::string::npos)
          << step.Label() << " lets a step name another user: " << refusal;
    }

    Args empty(step.operation->params.size());
    try {
      guard.CheckOnObject(*object, *step.operation, empty);
    } catch (const StepRefused&) {
      // The rule's own check (a check-out, an approval step) may refuse afterwards.
    }
    for (const host::GuardedArgument& argument : bound) {
      const std::string expected = argument.role == ArgumentRole::kContact ? caller.contact_id : caller.client_address;
      EXPECT_EQ(empty[argument.index].AsText(), expected) << step.Label() << " value " << argument.index;
    }
  }

  testing::TempDir dir_;
  testing::FakeEnv env_{dir_.path(), dir_.path()};
};

// The one walk over both interfaces: roles as the names say, and each role's guard holds.
TEST_F(GuardTableTest, EveryValueNamingADatabaseAPlaceOrAContactIsGuarded) {
  std::set<std::string> guarded_members;
  for (const Step& step : AllOperations()) {
    const Operation& operation = *step.operation;
    for (const ParamSpec& param : operation.params) {
      const std::string& name = operation.kind == MemberKind::kPropertyPut ? operation.name : param.name;
      // Values the member only writes back name nothing the guards must look at.
      const std::string expected = param.passing == Passing::kInOut ? "nothing" : NamesOfName(name);
      EXPECT_EQ(NamesOfRole(param.role), expected) << step.Label() << " value " << param.name;
    }
    if (!host::DatabasesAndPlacesOf(operation).empty()) guarded_members.insert(step.progid + "." + operation.name);
    ExpectPolicyChecks(step);
    ExpectCallerBound(step);
  }
  for (const char* member :
       {"Sorrel.WebUtls.ConStr", "Sorrel.WebUtls.rhLngFile", "Sorrel.WebUtls.GetDoc", "Sorrel.WebUtls.GetDraft",
        "Sorrel.WebUtls.GetPDF", "Sorrel.WebUtls.GetHistory", "Sorrel.WebUtls.GetThumbnail",
        "Sorrel.WebUtls.checkout", "Sorrel.WebUtls.checkin", "Sorrel.WebUtls.ULXUploadDraft",
        "Sorrel.WebUtls.FileProperties", "UlxQuizbox.dm.ConStr"}) {
    EXPECT_EQ(guarded_members.count(member), 1u) << member << " has no guarded value";
  }
}

}  // namespace
}  // namespace sorrel
