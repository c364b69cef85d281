-- The reference database: every table, view and column that the components read or write.
-- Identifiers and texts are TEXT; date-times are TEXT "yyyy-mm-dd hh:nn:ss.zzz" in columns
-- declared DATETIME; stored file contents are BLOB (one zlib stream, see SizeOrg/SizeComp).
-- Everything is nullable except keys. Procedures are C++ handlers (procedures.cpp).
-- A stored content (DocumentBinary) is the last column of its table: SQLite reaches a column
-- after a large blob only through the blob's overflow pages, and builds a record whose blob
-- is written in pieces (a zero-filled blob, then incremental blob writes) without holding it
-- in memory only when that blob ends the record.

-- Documents and their stored contents ---------------------------------------------------

CREATE TABLE Documents (
  DocumentID TEXT NOT NULL PRIMARY KEY,
  FolderID TEXT,
  Description TEXT,
  Extension TEXT,
  Documentcode TEXT,
  Importcode TEXT,
  FileName TEXT,
  Status INTEGER,
  Archive INTEGER,
  DocType INTEGER,
  ULXVersNr INTEGER,
  ULXCurrVersNr INTEGER,
  CheckedOutHost TEXT,
  CheckedOutBy TEXT,
  CheckedOutOn DATETIME,
  CheckedOutFile TEXT,
  ULXCreatorID TEXT,
  ULXCreated DATETIME,
  ULXApproverID TEXT,
  ULXApproved DATETIME,
  ULXApprover2ID TEXT,
  ULXApproved2 DATETIME,
  ulxPrePublisherID TEXT,
  ULXPrePublished DATETIME,
  ULXPublisherID TEXT,
  ULXPublished DATETIME,
  PreApproverID TEXT,
  PreApproved DATETIME,
  CentralPreApprovement INTEGER,
  NextAction INTEGER,
  ValidTo DATETIME,
  CreationDate DATETIME,
  UpdatedOn DATETIME,
  SizeOrg INTEGER,
  SizeComp INTEGER,
  Hash TEXT,
  DocumentBinary BLOB
);

CREATE TABLE DocumentPublished (
  DocumentID TEXT NOT NULL PRIMARY KEY,
  Extension TEXT,
  VersNr INTEGER,
  PublishedOn DATETIME,
  UpdatedOn DATETIME,
  SizeOrg INTEGER,
  SizeComp INTEGER,
  Hash TEXT,
  DocumentBinary BLOB
);

CREATE TABLE DocumentDrafts (
  DocumentID TEXT NOT NULL PRIMARY KEY,
  Extension TEXT,
  ContactID TEXT,
  FileName TEXT,
  UpdatedOn DATETIME,
  SizeOrg INTEGER,
  SizeComp INTEGER,
  Hash TEXT,
  DocumentBinary BLOB
);

-- Earlier versions, one row per backup, named by the event that made it.
CREATE TABLE DocumentBackups (
  EventID TEXT NOT NULL PRIMARY KEY,
  DocumentID TEXT,
  Extension TEXT,
  VersNr INTEGER,
  CreatedOn DATETIME,
  SizeOrg INTEGER,
  SizeComp INTEGER,
  Hash TEXT,
  DocumentBinary BLOB
);

CREATE TABLE DocumentPDF (
  DocumentID TEXT NOT NULL PRIMARY KEY,
  Status INTEGER,
  UpdatedOn DATETIME,
  SizeOrg INTEGER,
  SizeComp INTEGER,
  Hash TEXT,
  DocumentBinary BLOB
);

CREATE TABLE DocumentThumbnails (
  DocumentID TEXT NOT NULL PRIMARY KEY,
  UpdatedOn DATETIME,
  DocumentBinary BLOB,
  SizeOrg INTEGER,
  SizeComp INTEGER,
  Hash TEXT
);

CREATE TABLE Folders (
  FolderID TEXT NOT NULL PRIMARY KEY,
  ParentID TEXT,
  Description TEXT
);

-- Events ---------------------------------------------------------------------------------

CREATE TABLE DocumentEvents (
  EventID TEXT NOT NULL PRIMARY KEY,
  DocumentID TEXT,
  ContactID TEXT,
  EventDescription TEXT,
  EventType INTEGER,
  Version TEXT,
  Hash TEXT,
  Extension TEXT,
  EventNotes TEXT,
  SessionAndUser TEXT,
  Host TEXT,
  Source TEXT,
  NextAction INTEGER,
  IDExtendedApprover TEXT,
  CreatedOn DATETIME
);
CREATE INDEX DocumentEventsByDocument ON DocumentEvents (DocumentID, EventID);

-- One message column per language code (SetGeneral.Language); msg is the default.
CREATE TABLE EventMessages (
  EventType INTEGER NOT NULL PRIMARY KEY,
  msg TEXT,
  ger TEXT,
  eng TEXT
);

-- Settings -------------------------------------------------------------------------------

CREATE TABLE SetGeneral (
  id INTEGER NOT NULL PRIMARY KEY,
  Approver2Enabled INTEGER,
  Prepublished INTEGER,
  CPAEnabled INTEGER,
  CPAID TEXT,
  CPACCGroup TEXT,
  PDF INTEGER,
  LMRD INTEGER,
  SeparationofDuty INTEGER,
  Jobs INTEGER,
  ShowProcesses INTEGER,
  ExtendedSecSettings INTEGER,
  DocProtection INTEGER,
  ilDraw INTEGER,
  LinkStyle TEXT,
  ContactMask TEXT,
  urlLink TEXT,
  urlPort80 TEXT,
  docFmtDraft TEXT,
  docFmtPublished TEXT,
  Language TEXT,
  ValidTo INTEGER,
  Flags INTEGER,
  CheckWorkstation INTEGER,
  CheckSessionAndUser INTEGER
);

CREATE TABLE SetServer (
  id INTEGER NOT NULL PRIMARY KEY,
  CopyLinkStyle TEXT,
  QMInfo500 INTEGER,
  MarkHistory INTEGER
);

-- Numbered settings. No key on id: a second row with the same id is accepted.
CREATE TABLE SetServerList (
  id INTEGER NOT NULL,
  iVal INTEGER,
  cVal TEXT
);

CREATE TABLE SetEnviroment (
  ContactID TEXT NOT NULL PRIMARY KEY,
  UseThreads INTEGER
);

CREATE TABLE DocumentFileMask (
  docStatus INTEGER NOT NULL PRIMARY KEY,
  FileMask TEXT
);

CREATE TABLE WatchFolders (
  WatchFolderID TEXT NOT NULL PRIMARY KEY,
  Folder TEXT,
  Active INTEGER
);

CREATE TABLE websettings (
  id INTEGER NOT NULL PRIMARY KEY,
  blockedextensions TEXT
);

-- Contacts and approval functions --------------------------------------------------------

CREATE TABLE Contacts (
  ContactID TEXT NOT NULL PRIMARY KEY,
  Firstname TEXT,
  Lastname TEXT,
  Title TEXT,
  Department TEXT,
  Email TEXT,
  Login TEXT,
  Language TEXT,
  Active INTEGER
);

CREATE VIEW viewContacts AS
  SELECT ContactID,
         trim(coalesce(Firstname, '') || ' ' || coalesce(Lastname, '')) AS suchen,
         Email AS femail,
         Firstname, Lastname, Title, Department, Login, Language, Active
  FROM Contacts;

-- Extended approvers and other functions of a document (docFunction 20: approver level 1).
CREATE TABLE DocumentFunctions (
  ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  DocumentID TEXT,
  docFunction INTEGER,
  DraftContactID TEXT,
  DraftExecutedOn DATETIME,
  SortIndex INTEGER,
  Notes TEXT
);

CREATE TABLE CCGroups (
  GroupID TEXT NOT NULL PRIMARY KEY,
  Description TEXT
);

CREATE TABLE CCGroupToList (
  GroupID TEXT NOT NULL,
  ContactID TEXT NOT NULL,
  PRIMARY KEY (GroupID, ContactID)
);

CREATE TABLE DocumentComments (
  CommentID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  DocumentID TEXT,
  UserID TEXT,
  Comment TEXT,
  CreatedOn DATETIME,
  Deleted INTEGER
);

-- Mail -----------------------------------------------------------------------------------

CREATE TABLE MailTemplates (
  TemplateID INTEGER NOT NULL PRIMARY KEY,
  Language TEXT,
  Subject TEXT,
  Body TEXT
);

CREATE TABLE Mails (
  MailID TEXT NOT NULL PRIMARY KEY,
  DocumentID TEXT,
  TemplateID INTEGER,
  ContactID_Login TEXT,
  MailTo TEXT,
  Subject TEXT,
  MailBody TEXT,
  DocAsAtt INTEGER,
  DocAsLink INTEGER,
  DocAsPDF INTEGER,
  SendMailOn DATETIME,
  CreatedOn DATETIME,
  SentOn DATETIME
);

-- Who gets mail about a document (uspServerSendMailAddys answers their MailPlain).
CREATE TABLE DocumentMailAddys (
  ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  DocumentID TEXT,
  ContactID TEXT,
  MailPlain TEXT
);

-- Tasks and document tests ---------------------------------------------------------------

-- TaskType 5: take the document's test; 6: act on the document's approval step NextAction.
CREATE TABLE documenttasks (
  TaskID TEXT NOT NULL PRIMARY KEY,
  DocumentID TEXT,
  ContactID TEXT,
  TaskType INTEGER,
  VersNr TEXT,
  CreatorID TEXT,
  QuizboxID TEXT,
  CreatedOn DATETIME,
  DueOn DATETIME,
  DoneIs INTEGER,
  DoneOn DATETIME,
  NextAction INTEGER
);

CREATE TABLE DocumentTestList (
  QuizboxID TEXT NOT NULL PRIMARY KEY,
  DocumentID TEXT,
  VersNr TEXT,
  Description TEXT,
  Quota INTEGER,
  TestNotes TEXT,
  ValidTo DATETIME
);

CREATE TABLE DocumentTestQuestions (
  QuestionID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  QuizboxID TEXT,
  SortIndex INTEGER,
  Question TEXT,
  Answer1 TEXT,
  Answer2 TEXT,
  Answer3 TEXT,
  Answer1Correct INTEGER,
  Answer2Correct INTEGER,
  Answer3Correct INTEGER
);

-- One row per test run: one user's attempt at one test.
CREATE TABLE DocumentTest (
  TestID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  QuizboxID TEXT,
  DocumentID TEXT,
  ContactID TEXT,
  VersNr TEXT,
  Startdate DATETIME,
  Enddate DATETIME,
  Finished INTEGER,
  Questions INTEGER,
  AnswersCorrect INTEGER
);

-- One row per question of a test run.
CREATE TABLE DocumentTestAnswers (
  AnswerID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  TestID INTEGER,
  QuestionID INTEGER,
  IsAnswered INTEGER,
  Answer1Answer INTEGER,
  Answer2Answer INTEGER,
  Answer3Answer INTEGER
);
