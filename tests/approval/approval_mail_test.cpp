// Recipients of each step, and the mails the database makes and the engine logs.
#include <string>
#include <vector>

#include "approval/approval_fixture.h"

namespace sorrel::testing {
namespace {

// Every test here starts from kDocument at status 200 with all four default approvers, and the
// shared engine is initialised as approver 1.
class ApprovalMailTest : public ApprovalTest {
 protected:
  ApprovalMailTest() {
    AddDocument(200);
    InitAs(kApprover1);
  }
};

// Each step picks its own contact. Step 15 goes to the pre-approver named as CPAID (8@), 20 to
// approver 1, 30 to approver 2, 40 to approver 3 and 50 to the publisher. Steps 21, 31 and 41 go
// to the extended approver, and give "" when none is set. At step 10 the extended approver is
// ignored, and steps 0 and 99 have no recipient.
TEST_F(ApprovalMailTest, RecipientOfEachStep) {
  struct Case {
    int step;
    const char* extended_approver;
    const char* address;
  };
  const Case cases[] = {{15, "", "8@example.com"},  {20, "", "2@example.com"},
                        {21, kExtended1, "6@example.com"}, {31, kExtended2, "7@example.com"},
                        {41, kExtended1, "6@example.com"}, {21, "", ""},
                        {30, "", "3@example.com"},  {40, "", "4@example.com"},
                        {50, "", "5@example.com"},  {10, kExtended1, ""},
                        {0, "", ""},                {99, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // This is set for every case, "" included, so one case's extended approver does not leak into
    // the next.
    actions_.SetIDExtendedApprover(c.extended_approver);
    EXPECT_EQ(actions_.GetMailToFromStatusNext(c.step), c.address);
  }
}

TEST_F(ApprovalMailTest, ReplacementRecipientsTakeOverOnlyWhenValid) {
  actions_.SetIDMappedPublisher(kExtended2);
  actions_.SetIDMappedApprover1("2015010100000000");  // 16 characters: not taken
  EXPECT_EQ(actions_.GetMailToFromStatusNext(50), "7@example.com");
  EXPECT_EQ(actions_.GetMailToFromStatusNext(20), "2@example.com");
}

// The engine's IDApprover2 field still holds the value read at Init, while the step-30 lookup
// reads the changed row and reaches kExtended2.
TEST_F(ApprovalMailTest, TheStepsContactIsReadAfresh) {
  db_.Exec(std::string("update Documents set ULXApprover2ID = '") + kExtended2 + "'");
  EXPECT_EQ(actions_.IDApprover2(), kApprover2);
  EXPECT_EQ(actions_.GetMailToFromStatusNext(30), "7@example.com");
}

// A made mail logs event 19 with its MailID. Template 20 makes a row but logs nothing. An unknown
// template makes no row but still logs "MailID: " with the empty answer. An empty recipient makes
// neither and leaves message 50024.
TEST_F(ApprovalMailTest, MailsAreLoggedByTheirIdExceptTemplate20AndFailures) {
  struct Case {
    const char* name;
    int mail_template;
    const char* mail_to;
    bool made;
    const char* logged_hash;  // "" for no event; "{id}" stands for the answer
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"made", 1, "x@example.com", true, "MailID: {id}", {}},
      {"template 20", 20, "x@example.com", true, "", {}},
      {"no template: no row", 99, "x@example.com", false, "MailID: ", {}},
      {"no recipient: -1", 1, "", false, "", {"50024"}},
  };
  // The creator has no address either, so the empty-recipient case has no address to fall back on.
  db_.Exec(std::string("update Contacts set Email = null where ContactID = '") + kCreator + "'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Exec("delete from DocumentEvents");
    db_.Exec("delete from Mails");
    // A fresh engine per case keeps dsMsg from collecting the messages of earlier cases.
    TDocActions engine(db_.env());
    engine.Setcn(db_.cn());
    engine.Init(nullptr, kDocument, kApprover1, "10.0.0.7");
    const std::string id =
        engine.ServerCreateMail(kDocument, "body", c.mail_to, c.mail_template, 0, 0, 0, 42000.5);
    EXPECT_EQ(db_.Scalar("select count(*) from Mails"), c.made ? "1" : "0");
    if (c.made) {
      EXPECT_EQ(id, db_.Scalar("select MailID from Mails"));
    }
    std::string hash = c.logged_hash;
    // Only the first case carries "{id}". For template 99 the hash stays "MailID: ".
    if (const size_t at = hash.find("{id}"); at != std::string::npos) hash.replace(at, 4, id);
    EXPECT_EQ(Events(), hash.empty() ? "" : "19|" + std::string(kApprover1) + "|" + hash + "||\n");
    EXPECT_EQ(engine.dsMsg(), c.messages);
  }
}

// The description fills '%x' from EventMessages with approver 1's name in the ContactMask '%f %l'
// form. SessionAndUser holds the client address given to Init.
TEST_F(ApprovalMailTest, MailEventCarriesTheClientAndTheMessage) {
  actions_.ServerCreateMail(kDocument, "body", "x@example.com", 1, 0, 0, 0, 42000.5);
  EXPECT_EQ(db_.Scalar("select EventDescription || '|' || SessionAndUser from DocumentEvents"),
            "First Last2 made a mail|10.0.0.7");
}

}  // namespace
}  // namespace sorrel::testing
