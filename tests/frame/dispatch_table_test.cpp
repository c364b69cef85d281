/*
 * Tests the two dispatch tables, WebUtls and dm. It checks their row and operation counts, that
 * dispids are unique, and the exact names, parameter types and passing modes of chosen members. It
 * also checks lookup by name in any case or by dispid for each member kind, and the identity
 * strings each interface carries. A readable and writable property row yields two operations, get
 * before put, which is why WebUtls has 32 operations for 27 rows.
 */
#include "frame/dispatch_table.h"

#include <gtest/gtest.h>

#include <set>

namespace sorrel {
namespace {

TEST(DispatchTableTest, InterfacesHaveTheirRowsAndOperations) {
  EXPECT_EQ(WebUtlsInterface().rows().size(), 27u);
  EXPECT_EQ(WebUtlsInterface().operations().size(), 32u);
  EXPECT_EQ(DmInterface().rows().size(), 20u);
  EXPECT_EQ(DmInterface().operations().size(), 24u);
  for (const DispatchTable* table : {&WebUtlsInterface(), &DmInterface()}) {
    // A set drops repeated dispids, so its size equals the row count only when every dispid
    // differs.
    std::set<int32_t> dispids;
    for (const MemberRow& row : table->rows()) dispids.insert(row.dispid);
    EXPECT_EQ(dispids.size(), table->rows().size()) << "dispids are unique";
  }
}

TEST(DispatchTableTest, ExactRows) {
  const DispatchTable& web = WebUtlsInterface();
  // The lookup ignores case.
  const Operation* checkin = web.Find("CHECKIN", MemberKind::kMethod);
  ASSERT_NE(checkin, nullptr);
  EXPECT_EQ(checkin->dispid, 12);
  ASSERT_EQ(checkin->params.size(), 8u);
  EXPECT_EQ(checkin->params[4].name, "folderid");
  // Parameters differ in how they pass: folderid is in-out, and parameter 6 is by reference.
  EXPECT_EQ(checkin->params[4].passing, Passing::kInOut);
  EXPECT_EQ(checkin->params[6].passing, Passing::kByReference);

  // Looking up a method by dispid 308 must give back its name and typed parameters.
  const Operation* reject = web.Find(308, MemberKind::kMethod);
  ASSERT_NE(reject, nullptr);
  EXPECT_EQ(reject->name, "docReject");
  ASSERT_EQ(reject->params.size(), 4u);
  EXPECT_EQ(reject->params[0].type, ValueType::kInt8);
  EXPECT_EQ(reject->params[3].type, ValueType::kVariant);

  // ip can be written, not read; a property reads before it writes.
  EXPECT_EQ(web.Find("ip", MemberKind::kPropertyGet), nullptr);
  // ip has only a put operation, taking one parameter.
  EXPECT_EQ(web.Find("ip", MemberKind::kPropertyPut)->params.size(), 1u);
  // Operations 12 and 13 belong to userid, its get first and then its put.
  EXPECT_EQ(web.operations()[12].kind, MemberKind::kPropertyGet);
  EXPECT_EQ(web.operations()[13].kind, MemberKind::kPropertyPut);
  EXPECT_EQ(web.operations()[13].name, "userid");

  const DispatchTable& dm = DmInterface();
  // This Int32 declaration is what makes the object layer coerce zuka's text argument.
  EXPECT_EQ(dm.Find("zuka", MemberKind::kMethod)->params[0].type, ValueType::kInt32);
  EXPECT_EQ(dm.Find(307, MemberKind::kPropertyGet)->result, ValueType::kInt32);
  // SumFragen is read-only, which is why putting it is refused.
  EXPECT_EQ(dm.Find("SumFragen", MemberKind::kPropertyPut), nullptr);
  EXPECT_EQ(dm.Find("TestPerform", MemberKind::kMethod)->params[4].name, "AnswerID");
  // An unknown name gives nullptr rather than throwing.
  EXPECT_EQ(dm.Find("nosuch", MemberKind::kMethod), nullptr);
}

TEST(DispatchTableTest, Identities) {
  // These identity strings are compared literally. The dm progid and interface id reappear in
  // every BoundaryError.
  const InterfaceIdentity& web = WebUtlsInterface().identity();
  EXPECT_EQ(web.progid, "Sorrel.WebUtls");
  EXPECT_EQ(web.class_id, "{E7AA3042-AB91-468C-A9A9-456A5B9E026C}");
  EXPECT_EQ(web.interface_id, "{20261B76-AFA4-4F55-B2F4-18FBA67EE3A7}");
  EXPECT_EQ(web.type_library_id, "{5D51F4BC-5739-44A0-8FE4-35BD606E6A80}");
  const InterfaceIdentity& dm = DmInterface().identity();
  EXPECT_EQ(dm.progid, "UlxQuizbox.dm");
  EXPECT_EQ(dm.class_id, "{C311EDB1-61EB-43A8-8C55-9D2817FDE3AB}");
  EXPECT_EQ(dm.interface_id, "{565D9F7C-DF70-4951-A026-CAE9C52CE25F}");
  EXPECT_EQ(dm.interface_description, "Dispatch-Interface für dm-Objekt");
}

}  // namespace
}  // namespace sorrel
