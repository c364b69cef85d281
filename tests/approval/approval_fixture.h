// The fixture of the approval engine's tests: an empty reference database with the rows the
// workflow needs (contacts with mail addresses, the general settings, the mail templates of
// the workflow), documents made per test with the approvers a case names, and an engine on
// the database. Readers give what the workflow wrote as short texts to compare.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "approval/doc_actions.h"
#include "db/connection.h"
#include "db/result_set.h"
#include "support/test_database.h"

namespace sorrel::testing {

// Contacts: the ids end in the letter's position; each has "<letter>@example.com".
inline constexpr const char* kCreator = "20150101000000001";
inline constexpr const char* kApprover1 = "20150101000000002";
inline constexpr const char* kApprover2 = "20150101000000003";
inline constexpr const char* kApprover3 = "20150101000000004";
inline constexpr const char* kPublisher = "20150101000000005";
inline constexpr const char* kExtended1 = "20150101000000006";
inline constexpr const char* kExtended2 = "20150101000000007";
inline constexpr const char* kPreApprover = "20150101000000008";
inline constexpr const char* kDocument = "20150201000000001";

// The contacts of one document's steps; "" leaves a step out.
struct Approvers {
  std::string approver1 = kApprover1;
  std::string approver2 = kApprover2;
  std::string approver3 = kApprover3;
  std::string publisher = kPublisher;
};

// An extended approver's row of kDocument.
struct ExtendedRow {
  const char* contact;
  int sort_index;
  bool executed = false;
};

class ApprovalTest : public ::testing::Test {
 protected:
  ApprovalTest();

  // The document kDocument at `status` with these approvers.
  void AddDocument(int status, const Approvers& approvers = {});
  // An extended approver's row (docFunction 20) of kDocument; executed rows carry a date.
  void AddExtendedApprover(const std::string& contact, int sort_index, bool executed = false);
  void AddExtendedApprovers(const std::vector<ExtendedRow>& rows) {
    for (const ExtendedRow& row : rows) AddExtendedApprover(row.contact, row.sort_index, row.executed);
  }
  // Init of the engine for kDocument as `user`.
  void InitAs(const std::string& user);

  // The mail address of a contact id of the fixture.
  static std::string AddressOf(const std::string& contact);

  std::string Status() { return db_.Scalar("select Status from Documents"); }
  // "EventType|ContactID|Hash|NextAction|IDExtendedApprover" of every event, oldest first,
  // one a line.
  std::string Events();
  // "TemplateID|MailTo|ContactID_Login" of every mail, one a line.
  std::string Mails();
  // "ContactID|NextAction|DoneIs" of every approval task, one a line.
  std::string Tasks();

  static std::string Q(const std::string& text) { return "'" + text + "'"; }

  TestDatabase db_;
  TDocActions actions_{db_.env()};
};

inline ApprovalTest::ApprovalTest() {
  for (const char* contact : {kCreator, kApprover1, kApprover2, kApprover3, kPublisher,
                              kExtended1, kExtended2, kPreApprover}) {
    db_.Exec("insert into Contacts (ContactID, Firstname, Lastname, Email) values (" +
             Q(contact) + ", 'First', " + Q(std::string("Last") + contact[16]) + ", " +
             Q(AddressOf(contact)) + ")");
  }
  db_.Exec("insert into SetGeneral (id, Approver2Enabled, Prepublished, CPAEnabled, CPAID, "
           "ContactMask, Language) values (1, 1, 1, 1, " + Q(kPreApprover) + ", '%f %l', 'eng')");
  db_.Exec("insert into EventMessages (EventType, msg) values (25, '%x made a mail')");
  for (int mail_template : {1, 2, 6, 10, 20}) {
    db_.Exec("insert into MailTemplates (TemplateID, Subject, Body) values (" +
             std::to_string(mail_template) + ", 'Subject %doc%', 'Body %body%')");
  }
  actions_.Setcn(db_.cn());
}

inline std::string ApprovalTest::AddressOf(const std::string& contact) {
  return contact.empty() ? std::string() : std::string(1, contact[16]) + "@example.com";
}

inline void ApprovalTest::AddDocument(int status, const Approvers& approvers) {
  db_.Exec("insert into Documents (DocumentID, Description, Extension, Status, ULXVersNr, "
           "ULXCreatorID, ULXApproverID, ULXApprover2ID, ulxPrePublisherID, ULXPublisherID) "
           "values (" + Q(kDocument) + ", 'Plan', '.txt', " + std::to_string(status) + ", 1, " +
           Q(kCreator) + ", " + Q(approvers.approver1) + ", " + Q(approvers.approver2) + ", " +
           Q(approvers.approver3) + ", " + Q(approvers.publisher) + ")");
}

inline void ApprovalTest::AddExtendedApprover(const std::string& contact, int sort_index,
                                              bool executed) {
  db_.Exec("insert into DocumentFunctions (DocumentID, docFunction, DraftContactID, "
           "DraftExecutedOn, SortIndex) values (" + Q(kDocument) + ", 20, " + Q(contact) + ", " +
           (executed ? "'2015-01-01 00:00:00.000'" : "null") + ", " +
           std::to_string(sort_index) + ")");
}

inline void ApprovalTest::InitAs(const std::string& user) {
  actions_.Init(nullptr, kDocument, user, "10.0.0.7");
}

inline std::string ApprovalTest::Events() {
  return db_.Rows(
      "select EventType, ContactID, Hash, NextAction, IDExtendedApprover "
      "from DocumentEvents order by EventID");
}

inline std::string ApprovalTest::Mails() {
  return db_.Rows("select TemplateID, MailTo, ContactID_Login from Mails order by MailID");
}

inline std::string ApprovalTest::Tasks() {
  return db_.Rows(
      "select ContactID, NextAction, DoneIs from documenttasks where TaskType = 6 order by TaskID");
}

}  // namespace sorrel::testing
