-- The reference database on PostgreSQL: every table, view and column that the components
-- read or write, the same as the embedded database's schema (src/refdb/schema.sql) in
-- PostgreSQL's types: identifiers and texts are text, date-times timestamp(3), stored file
-- contents bytea (one zlib stream, see SizeOrg/SizeComp), counters identity columns.
-- Everything is nullable except keys. Names are written without quotes, so PostgreSQL keeps
-- them in lower case; the components find columns without regard to case.
--
-- Run in this order into an empty database (what `sorrel-host init-db` does):
--   schema.sql, compatibility.sql, procedures.sql
-- and, for the demo rows, the script that `sorrel-host demo-db --sql FILE` writes
-- (`sorrel-host demo-db --odbc` does all of it).

-- Documents and their stored contents ---------------------------------------------------

CREATE TABLE Documents (
  DocumentID text NOT NULL PRIMARY KEY,
  FolderID text,
  Description text,
  Extension text,
  Documentcode text,
  Importcode text,
  FileName text,
  Status integer,
  Archive integer,
  DocType integer,
  ULXVersNr integer,
  ULXCurrVersNr integer,
  CheckedOutHost text,
  CheckedOutBy text,
  CheckedOutOn timestamp(3),
  CheckedOutFile text,
  ULXCreatorID text,
  ULXCreated timestamp(3),
  ULXApproverID text,
  ULXApproved timestamp(3),
  ULXApprover2ID text,
  ULXApproved2 timestamp(3),
  ulxPrePublisherID text,
  ULXPrePublished timestamp(3),
  ULXPublisherID text,
  ULXPublished timestamp(3),
  PreApproverID text,
  PreApproved timestamp(3),
  CentralPreApprovement integer,
  NextAction integer,
  ValidTo timestamp(3),
  CreationDate timestamp(3),
  UpdatedOn timestamp(3),
  DocumentBinary bytea,
  SizeOrg integer,
  SizeComp integer,
  Hash text
);

CREATE TABLE DocumentPublished (
  DocumentID text NOT NULL PRIMARY KEY,
  Extension text,
  VersNr integer,
  PublishedOn timestamp(3),
  UpdatedOn timestamp(3),
  DocumentBinary bytea,
  SizeOrg integer,
  SizeComp integer,
  Hash text
);

CREATE TABLE DocumentDrafts (
  DocumentID text NOT NULL PRIMARY KEY,
  Extension text,
  ContactID text,
  FileName text,
  UpdatedOn timestamp(3),
  DocumentBinary bytea,
  SizeOrg integer,
  SizeComp integer,
  Hash text
);

-- Earlier versions, one row per backup, named by the event that made it.
CREATE TABLE DocumentBackups (
  EventID text NOT NULL PRIMARY KEY,
  DocumentID text,
  Extension text,
  VersNr integer,
  CreatedOn timestamp(3),
  DocumentBinary bytea,
  SizeOrg integer,
  SizeComp integer,
  Hash text
);

CREATE TABLE DocumentPDF (
  DocumentID text NOT NULL PRIMARY KEY,
  Status integer,
  UpdatedOn timestamp(3),
  DocumentBinary bytea,
  SizeOrg integer,
  SizeComp integer,
  Hash text
);

CREATE TABLE DocumentThumbnails (
  DocumentID text NOT NULL PRIMARY KEY,
  UpdatedOn timestamp(3),
  DocumentBinary bytea,
  SizeOrg integer,
  SizeComp integer,
  Hash text
);

CREATE TABLE Folders (
  FolderID text NOT NULL PRIMARY KEY,
  ParentID text,
  Description text
);

-- Events ---------------------------------------------------------------------------------

CREATE TABLE DocumentEvents (
  EventID text NOT NULL PRIMARY KEY,
  DocumentID text,
  ContactID text,
  EventDescription text,
  EventType integer,
  Version text,
  Hash text,
  Extension text,
  EventNotes text,
  SessionAndUser text,
  Host text,
  Source text,
  NextAction integer,
  IDExtendedApprover text,
  CreatedOn timestamp(3)
);
CREATE INDEX DocumentEventsByDocument ON DocumentEvents (DocumentID, EventID);

-- One message column per language code (SetGeneral.Language); msg is the default.
CREATE TABLE EventMessages (
  EventType integer NOT NULL PRIMARY KEY,
  msg text,
  ger text,
  eng text
);

-- Settings -------------------------------------------------------------------------------

CREATE TABLE SetGeneral (
  id integer NOT NULL PRIMARY KEY,
  Approver2Enabled integer,
  Prepublished integer,
  CPAEnabled integer,
  CPAID text,
  CPACCGroup text,
  PDF integer,
  LMRD integer,
  SeparationofDuty integer,
  Jobs integer,
  ShowProcesses integer,
  ExtendedSecSettings integer,
  DocProtection integer,
  ilDraw integer,
  LinkStyle text,
  ContactMask text,
  urlLink text,
  urlPort80 text,
  docFmtDraft text,
  docFmtPublished text,
  Language text,
  ValidTo integer,
  Flags integer,
  CheckWorkstation integer,
  CheckSessionAndUser integer
);

CREATE TABLE SetServer (
  id integer NOT NULL PRIMARY KEY,
  CopyLinkStyle text,
  QMInfo500 integer,
  MarkHistory integer
);

-- Numbered settings. No key on id: a second row with the same id is accepted.
CREATE TABLE SetServerList (
  id integer NOT NULL,
  iVal integer,
  cVal text
);

CREATE TABLE SetEnviroment (
  ContactID text NOT NULL PRIMARY KEY,
  UseThreads integer
);

CREATE TABLE DocumentFileMask (
  docStatus integer NOT NULL PRIMARY KEY,
  FileMask text
);

CREATE TABLE WatchFolders (
  WatchFolderID text NOT NULL PRIMARY KEY,
  Folder text,
  Active integer
);

CREATE TABLE websettings (
  id integer NOT NULL PRIMARY KEY,
  blockedextensions text
);

-- Contacts and approval functions --------------------------------------------------------

CREATE TABLE Contacts (
  ContactID text NOT NULL PRIMARY KEY,
  Firstname text,
  Lastname text,
  Title text,
  Department text,
  Email text,
  Login text,
  Language text,
  Active integer
);

CREATE VIEW viewContacts AS
  SELECT ContactID,
         trim(coalesce(Firstname, '') || ' ' || coalesce(Lastname, '')) AS suchen,
         Email AS femail,
         Firstname, Lastname, Title, Department, Login, Language, Active
  FROM Contacts;

-- Extended approvers and other functions of a document (docFunction 20: approver level 1).
CREATE TABLE DocumentFunctions (
  ID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  DocumentID text,
  docFunction integer,
  DraftContactID text,
  DraftExecutedOn timestamp(3),
  SortIndex integer,
  Notes text
);

CREATE TABLE CCGroups (
  GroupID text NOT NULL PRIMARY KEY,
  Description text
);

CREATE TABLE CCGroupToList (
  GroupID text NOT NULL,
  ContactID text NOT NULL,
  PRIMARY KEY (GroupID, ContactID)
);

CREATE TABLE DocumentComments (
  CommentID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  DocumentID text,
  UserID text,
  Comment text,
  CreatedOn timestamp(3),
  Deleted integer
);

-- Mail -----------------------------------------------------------------------------------

CREATE TABLE MailTemplates (
  TemplateID integer NOT NULL PRIMARY KEY,
  Language text,
  Subject text,
  Body text
);

CREATE TABLE Mails (
  MailID text NOT NULL PRIMARY KEY,
  DocumentID text,
  TemplateID integer,
  ContactID_Login text,
  MailTo text,
  Subject text,
  MailBody text,
  DocAsAtt integer,
  DocAsLink integer,
  DocAsPDF integer,
  SendMailOn timestamp(3),
  CreatedOn timestamp(3),
  SentOn timestamp(3)
);

-- Who gets mail about a document (uspServerSendMailAddys answers their MailPlain).
CREATE TABLE DocumentMailAddys (
  ID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  DocumentID text,
  ContactID text,
  MailPlain text
);

-- Tasks and document tests ---------------------------------------------------------------

-- TaskType 5: take the document's test; 6: act on the document's approval step NextAction.
CREATE TABLE documenttasks (
  TaskID text NOT NULL PRIMARY KEY,
  DocumentID text,
  ContactID text,
  TaskType integer,
  VersNr text,
  CreatorID text,
  QuizboxID text,
  CreatedOn timestamp(3),
  DueOn timestamp(3),
  DoneIs integer,
  DoneOn timestamp(3),
  NextAction integer
);

CREATE TABLE DocumentTestList (
  QuizboxID text NOT NULL PRIMARY KEY,
  DocumentID text,
  VersNr text,
  Description text,
  Quota integer,
  TestNotes text,
  ValidTo timestamp(3)
);

CREATE TABLE DocumentTestQuestions (
  QuestionID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  QuizboxID text,
  SortIndex integer,
  Question text,
  Answer1 text,
  Answer2 text,
  Answer3 text,
  Answer1Correct integer,
  Answer2Correct integer,
  Answer3Correct integer
);

-- One row per test run: one user's attempt at one test.
CREATE TABLE DocumentTest (
  TestID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  QuizboxID text,
  DocumentID text,
  ContactID text,
  VersNr text,
  Startdate timestamp(3),
  Enddate timestamp(3),
  Finished integer,
  Questions integer,
  AnswersCorrect integer
);

-- One row per question of a test run.
CREATE TABLE DocumentTestAnswers (
  AnswerID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  TestID integer,
  QuestionID integer,
  IsAnswered integer,
  Answer1Answer integer,
  Answer2Answer integer,
  Answer3Answer integer
);
