/*
 * Tests the automation object layer on the dm dispatch table. TestObject binds a few of
 * DmInterface's members to lambdas, and calls reach them by name in any case or by dispid through
 * Invoke, Call, Get and Put. Arguments and results are coerced to the table's declared types, and
 * only in-out arguments are copied back to the caller. Refusals and escaping exceptions become
 * BoundaryError, carrying an HRESULT, the progid and the interface id. The registry test registers
 * a factory for the same table, creates objects by progid and finds the file that serves them.
 */
#include "frame/automation_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "frame/error.h"
#include "frame/object_registry.h"
#include "support/fake_env.h"

namespace sorrel {
namespace {

// An object on the Idm table with a few members bound, the rest left unbuilt.
class TestObject : public AutomationObject {
 public:
  // Members of the table left unbound answer at call time: TestResult as a method is reported as
  // not implemented.
  TestObject() : AutomationObject(DmInterface()) {
    // Stores its first argument after coercion, so the test can see the declared type.
    BindMethod("zuka", [this](Args& a) {
      last_in1 = a[0];
      return Variant::Text("zuka " + a[0].AsText());
    });
    // Writes slots 0 and 4, which come back to the caller. Slot 1 is never touched, so it still
    // reads "in".
    BindMethod("TestPerform", [](Args& a) {
      a[0] = Variant::Text("question");
      a[4] = Variant::Int32(7);
      return Variant::Bool(true);
    });
    BindMethod("QuestionSave", [](Args& a) {
      a[0] = Variant::Text("changed");  // by value: the caller never sees this
      return Variant();
    });
    BindGet("SumFragen", [] { return Variant::Text("12"); });
    // An Error keeps its own HRESULT and text at the boundary. A plain std::runtime_error becomes
    // kEUnexpected.
    BindGet("TestNotes", []() -> Variant { throw Error("notes failed", kENotImpl + 1); });
    BindGet("TestQuota", []() -> Variant { throw std::runtime_error("plain failure"); });
    // The put receives the Int32 3, and AsText turns it into "3".
    BindPut("ConStr", [this](const Variant& v) { con_str = v.AsText(); });
  }
  Variant last_in1;
  std::string con_str;
};

// Requires a BoundaryError. The HRESULTs are compared through HResultText so a mismatch prints
// readably, and the description must contain the given text.
void ExpectBoundary(const std::function<void()>& call, int32_t hresult, const std::string& text) {
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const BoundaryError& e) {
    EXPECT_EQ(HResultText(e.hresult()), HResultText(hresult));
    EXPECT_NE(e.description().find(text), std::string::npos) << e.description();
    EXPECT_EQ(e.source(), "UlxQuizbox.dm");
    EXPECT_EQ(e.interface_id(), "{565D9F7C-DF70-4951-A026-CAE9C52CE25F}");
  }
}

TEST(AutomationObjectTest, FindsMembersByNameWithoutCaseAndByDispid) {
  TestObject object;
  Args args{Variant::Text("41")};
  EXPECT_EQ(object.Invoke("ZUKA", MemberKind::kMethod, args), Variant::Text("zuka 41"));
  Args again{Variant::Int32(5)};
  // Dispid 301 reaches the same method as the name zuka.
  EXPECT_EQ(object.Invoke(301, MemberKind::kMethod, again), Variant::Text("zuka 5"));
  object.Put("constr", Variant::Int32(3));
  EXPECT_EQ(object.con_str, "3");
}

TEST(AutomationObjectTest, CoercesFixedIntegerArgumentsAndResults) {
  TestObject object;
  Args args{Variant::Text("41")};
  object.Call("zuka", args);
  // Text "41" arrives as Int32 41, because zuka's first parameter is declared Int32.
  EXPECT_EQ(object.last_in1, Variant::Int32(41));
  EXPECT_EQ(args[0], Variant::Text("41")) << "the caller's by-value argument stays";
  // The getter's text "12" comes back as Int32, the declared result type.
  EXPECT_EQ(object.Get("SumFragen"), Variant::Int32(12));
  Args bad{Variant::Text("x")};
  // The mismatch names the parameter in1.
  ExpectBoundary([&] { object.Call("zuka", bad); }, kDispETypeMismatch, "in1");
}

TEST(AutomationObjectTest, InOutArgumentsReachTheCallerByValueOnesDoNot) {
  TestObject object;
  Args args(5, Variant::Text("in"));
  EXPECT_EQ(object.Call("TestPerform", args), Variant::Bool(true));
  EXPECT_EQ(args[0], Variant::Text("question"));
  EXPECT_EQ(args[1], Variant::Text("in"));
  // Slot 4's integer comes back unchanged.
  EXPECT_EQ(args[4], Variant::Int32(7));
  Args save{Variant::Text("a"), Variant::Text("b")};
  object.Call("QuestionSave", save);
  // QuestionSave changed only its own copy, so the caller's argument stays "a".
  EXPECT_EQ(save[0], Variant::Text("a"));
}

TEST(AutomationObjectTest, RefusalsAndEscapingErrorsBecomeBoundaryErrors) {
  TestObject object;
  Args none;
  Args one{Variant()};
  // Covers an unknown name, an unknown dispid, a put on a read-only property and a call with no
  // arguments where zuka needs one.
  ExpectBoundary([&] { object.Invoke("Nosuch", MemberKind::kMethod, none); }, kDispEUnknownName,
                 "Nosuch");
  ExpectBoundary([&] { object.Invoke(999, MemberKind::kMethod, none); }, kDispEMemberNotFound,
                 "999");
  ExpectBoundary([&] { object.Invoke("SumFragen", MemberKind::kPropertyPut, one); },
                 kDispEMemberNotFound, "SumFragen");
  ExpectBoundary([&] { object.Call("zuka", none); }, kDispEBadParamCount, "zuka");
  // TestResult has no getter, so Get is a missing member. As a method it exists but is unbound, so
  // Call gives kENotImpl.
  ExpectBoundary([&] { object.Get("TestResult"); }, kDispEMemberNotFound, "TestResult");
  ExpectBoundary([&] { object.Call("TestResult", none); }, kENotImpl,
                 "TestResult (method) is not implemented");
  ExpectBoundary([&] { object.Get("TestNotes"); }, kENotImpl + 1, "notes failed");
  ExpectBoundary([&] { object.Get("TestQuota"); }, kEUnexpected, "plain failure");
}

// Factory handed to the registry: it ignores the Env.
std::unique_ptr<AutomationObject> MakeTestObject(Env&) { return std::make_unique<TestObject>(); }

TEST(ObjectRegistryTest, CreatesByProgIDWithoutCaseAndKnowsTheServerFile) {
  ObjectRegistry& registry = ObjectRegistry::Instance();
  registry.Register(DmInterface(), &MakeTestObject);
  testing::FakeEnv env("/tmp", "/tmp");
  // The progid lookup ignores case, while progid() returns the table's own spelling.
  auto object = registry.Create("ulxquizbox.DM", env);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->progid(), "UlxQuizbox.dm");
  EXPECT_EQ(registry.Create("No.Such", env), nullptr);

  // In a static build the module is this test program.
  char exe[4096];
  // readlink adds no terminating NUL, so only the n bytes are used. The size is one less than the
  // buffer to leave room.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(registry.ServerFileOf("UlxQuizbox.dm"), std::string(exe, static_cast<size_t>(n)));
  // The default Env resolves the server file the same way as the registry, in any case.
  EXPECT_EQ(Env::Default().ServerFileOf("ULXQUIZBOX.dm"), registry.ServerFileOf("UlxQuizbox.dm"));
  EXPECT_EQ(registry.ServerFileOf("No.Such"), "");
}

}  // namespace
}  // namespace sorrel
