// The function list of a document: the exact HTML rows, which rows the settings show, the
// extended approvers' block, and errors in place of rows.
#include <string>

#include "approval/approval_fixture.h"
#include "common/uni_reg_handler.h"
#include "support/temp_dir.h"

namespace sorrel::testing {
namespace {

// The value written to ULXApproved. The creator and approver 1 rows both show it.
constexpr const char* kApproved = "2015-01-02 10:00:00.000";

// Builds one expected HTML row of caption, contact name and date, ended by CRLF.
std::string Row(const std::string& label, const std::string& value, const std::string& date) {
  return "<tr><td class=\"tablecaption\">" + label + "</td><td class=\"tablevalue\">" + value +
         "</td><td class=\"tablevalue\">" + date + "</td></tr>\r\n";
}

// The document has only approver 1. Approver 2, approver 3 and the publisher are empty, so the
// default list has two rows.
class DocFunctionsTest : public ApprovalTest {
 protected:
  DocFunctionsTest() {
    AddDocument(200, Approvers{kApprover1, "", "", ""});
    db_.Exec(std::string("update Documents set ULXApproved = '") + kApproved + "'");
    InitAs(kApprover1);
  }
  void Set(const std::string& assignment) { db_.Exec("update SetGeneral set " + assignment); }
  // SetServerList id 26 switches the extended approvers' block. The old row is deleted first so
  // exactly one row is left.
  void MultiFunctions(bool on) {
    db_.Exec("delete from SetServerList where id = 26");
    db_.Exec(std::string("insert into SetServerList (id, iVal) values (26, ") + (on ? "1" : "0") + ")");
  }
};

// The names come out in the ContactMask form '%f %l', for example "First Last2".
TEST_F(DocFunctionsTest, CreatorAndApprover1GiveTwoRowsCreatorFirst) {
  EXPECT_EQ(actions_.DocFunctions(),
            Row("Creator", "First Last1", kApproved) + Row("Approver1", "First Last2", kApproved));
}

// With every optional contact filled, CPAEnabled decides the PreApprover row, Approver2Enabled the
// Approver2 row and Prepublished the Approver3 row. The publisher row stays in all three cases,
// and only the creator and approver 1 rows carry a date.
TEST_F(DocFunctionsTest, SettingsChooseTheOptionalRows) {
  db_.Exec(std::string("update Documents set PreApproverID = '") + kPreApprover +
           "', CentralPreApprovement = 1, ULXApprover2ID = '" + kApprover2 +
           "', ulxPrePublisherID = '" + kApprover3 + "', ULXPublisherID = '" + kPublisher + "'");
  struct Case {
    const char* settings;
    std::string rows;
  };
  const std::string creator = Row("Creator", "First Last1", kApproved);
  const std::string pre = Row("PreApprover", "First Last8", "");
  const std::string first = Row("Approver1", "First Last2", kApproved);
  const std::string second = Row("Approver2", "First Last3", "");
  const std::string third = Row("Approver3", "First Last4", "");
  const std::string publisher = Row("PublishedBy", "First Last5", "");
  const Case cases[] = {
      {"CPAEnabled = 1, Approver2Enabled = 1, Prepublished = 1",
       creator + pre + first + second + third + publisher},
      {"CPAEnabled = 0, Approver2Enabled = 0, Prepublished = 1",
       creator + first + third + publisher},
      {"CPAEnabled = 1, Approver2Enabled = 1, Prepublished = 0",
       creator + pre + first + second + publisher},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Set(c.settings);
    TDocActions engine(db_.env());  // the settings cache themselves per engine
    engine.Setcn(db_.cn());
    engine.Init(nullptr, kDocument, kApprover1, "");
    EXPECT_EQ(engine.DocFunctions(), c.rows);
  }
}

// With the block on but no rows, only a lone CRLF follows approver 1. Rows then come in SortIndex
// order, each dated by its DraftExecutedOn.
TEST_F(DocFunctionsTest, ExtendedApproversFormOneItemAfterApprover1) {
  const std::string head =
      Row("Creator", "First Last1", kApproved) + Row("Approver1", "First Last2", kApproved);
  MultiFunctions(true);
  EXPECT_EQ(actions_.DocFunctions(), head + "\r\n");  // an empty item: an empty line

  AddExtendedApprover(kExtended1, 1, true);
  AddExtendedApprover(kExtended2, 2);
  AddExtendedApprover("2015010100000000", 3);  // 16 characters: no row
  EXPECT_EQ(actions_.DocFunctions(),
            head + Row("ApproverExtended", "First Last6", "2015-01-01 00:00:00.000") +
                Row("ApproverExtended", "First Last7", "") + "\r\n");
}

// The [Lists] key replaces the caption, and "@Value" inside it becomes the contact's name.
// Approver1 has no key, so its caption stays the key.
TEST_F(DocFunctionsTest, LabelsComeFromTheListsSectionAndValueIsReplacedInTheWholeRow) {
  TempDir dir;
  WriteFileBytes(dir.File("ger.lng"), "[Lists]\r\nCreator=Ersteller (@Value)\r\n");
  TUniRegHandler rh(db_.env());
  rh.SetLanguageFile(dir.File("ger.lng"));
  actions_.Init(&rh, kDocument, kApprover1, "");
  EXPECT_EQ(actions_.DocFunctions(),
            Row("Ersteller (First Last1)", "First Last1", kApproved) +
                Row("Approver1", "First Last2", kApproved));
}

// A 16-character approver 1 gives no row at all. A 17-character publisher with no contact still
// gives a row, with empty name and date.
TEST_F(DocFunctionsTest, ShortContactsAndMissingContactsAreHandled) {
  db_.Exec("update Documents set ULXApproverID = '2015010100000000', "
           "ULXPublisherID = '20150101000000099'");
  EXPECT_EQ(actions_.DocFunctions(),
            Row("Creator", "First Last1", kApproved) + Row("PublishedBy", "", ""));
}

// A null setting turns the whole answer into an error text with no rows.
TEST_F(DocFunctionsTest, AMissingSettingGivesItsErrorInsteadOfRows) {
  Set("Approver2Enabled = null");
  const std::string text = actions_.DocFunctions();
  EXPECT_EQ(text.find("<tr>"), std::string::npos);
  EXPECT_FALSE(text.empty());
}

}  // namespace
}  // namespace sorrel::testing
