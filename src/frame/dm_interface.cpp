// Idm: the dispatch interface of the dm object, in the order of its operations.

#include "frame/dispatch_table.h"

namespace sorrel {
namespace {

// The rows are listed in dispid order, 301 to 320. A property's role is carried by the "Value"
// parameter of its write. A read-only property given kInt32 has its read result coerced to a
// 32-bit integer.
std::vector<MemberRow> Rows() {
  constexpr MemberAccess kReadWrite = MemberAccess::kReadWrite;
  constexpr MemberAccess kReadOnly = MemberAccess::kReadOnly;
  constexpr MemberAccess kWriteOnly = MemberAccess::kWriteOnly;
  using enum ArgumentRole;
  // The five in-out parameters of TestPerform are the caller's variants, so what the handler
  // stores in them is written back to the caller.
  return {
      MethodRow(301, "zuka", {ByValue("in1", ValueType::kInt32)}),
      PropertyRow(302, "ConStr", kReadWrite, kDatabase),
      PropertyRow(303, "IP", kReadWrite, kClientAddress),
      PropertyRow(304, "UserID", kReadWrite, kContact),
      PropertyRow(305, "DocumentID", kWriteOnly, kDocument),
      PropertyRow(306, "TestID", kWriteOnly),
      PropertyRow(307, "SumFragen", kReadOnly, ValueType::kInt32),
      PropertyRow(308, "SumKorrekt", kReadOnly, ValueType::kInt32),
      PropertyRow(309, "TestPassed", kReadOnly),
      PropertyRow(310, "TestQuota", kReadOnly),
      PropertyRow(311, "TestNotes", kReadOnly),
      PropertyRow(312, "TestID17", kReadWrite),
      PropertyRow(313, "TestFinished", kReadOnly, ValueType::kInt32),
      PropertyRow(314, "TestStart", kReadOnly),
      PropertyRow(315, "TestEnd", kReadOnly),
      PropertyRow(316, "ValidTo", kReadOnly),
      MethodRow(317, "TestResult", {}),
      MethodRow(318, "TestPerform",
             {InOut("Question"), InOut("Answer1"), InOut("Answer2"), InOut("Answer3"),
              InOut("AnswerID")}),
      PropertyRow(319, "QuestionCurrent", kReadOnly, ValueType::kInt32),
      MethodRow(320, "QuestionSave", {ByValue("AnswerID"), ByValue("UserInput")}),
  };
}

// The ProgID and interface id set here are what every BoundaryError raised by an object built on
// this table reports as its source and interface.
InterfaceIdentity Identity() {
  InterfaceIdentity id;
  id.progid = "UlxQuizbox.dm";
  id.class_name = "dm";
  id.class_id = "{C311EDB1-61EB-43A8-8C55-9D2817FDE3AB}";
  id.class_description = "dm Objekt";
  id.interface_name = "Idm";
  id.interface_id = "{565D9F7C-DF70-4951-A026-CAE9C52CE25F}";
  id.interface_description = "Dispatch-Interface für dm-Objekt";
  id.type_library_name = "UlxQuizbox";
  id.type_library_id = "{A8FB0D00-59F2-4B76-994B-A06784181D0E}";
  id.type_library_version = "1.0";
  id.type_library_locale = 0x409;
  return id;
}

}  // namespace

// The function-local static is built on the first call, and C++ makes that initialisation safe
// across threads. AutomationObject keeps a reference to a table, which this static supplies for
// the rest of the program.
const DispatchTable& DmInterface() {
  static const DispatchTable table(Identity(), Rows());
  return table;
}

}  // namespace sorrel
