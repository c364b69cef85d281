-- The reference procedures on PostgreSQL: the same names, parameters (in the same order) and
-- answers as the embedded database's procedures (src/refdb/*_procedures.cpp, where each is
-- documented); the tests run the same cases against both.
--
-- How a procedure answers, as the ODBC backend reads it:
--   * A procedure without a result set is a function returning integer: the return value.
--     Call it as SELECT uspEventLog(...).
--   * A procedure with a result set is a function returning SETOF a row type whose first
--     column is return_value: every row of the answer has it NULL, and one last row carries
--     the return value with every other column NULL. The backend takes that row off and the
--     column away. Call it as SELECT * FROM uspDocumentView(...).
--   * A procedure whose answer a caller edits and posts back names the table the rows
--     belong to and its key in ProcedureResultTables; the backend writes the posted rows
--     there (psqlODBC names no base table for a function's result).
-- Every call is one statement, so it changes everything or nothing. Rows that the same
-- procedure may meet at once on two connections are locked (FOR UPDATE, advisory locks).
-- Every parameter defaults to NULL: a caller may send fewer than are declared, as callers of
-- the embedded database and of SQL Server may.
-- Parameters keep the names of the embedded database; where a parameter is named like a
-- column, "#variable_conflict use_column" makes the column win and the parameter is
-- written with its function's name (uspEventLog.DocumentID).

-- What the backend reads to write a procedure's posted rows back (bare procedure name).
CREATE TABLE ProcedureResultTables (
  ProcedureName text NOT NULL PRIMARY KEY,
  BaseTable text NOT NULL,
  KeyColumns text NOT NULL  -- comma-separated
);
INSERT INTO ProcedureResultTables VALUES ('uspDocumentCheckIn_3', 'DocumentDrafts', 'DocumentID');

-- Ids of the rows the procedures make themselves (backups, mails, tasks): the server's local
-- time as 17 digits, yyyymmddhhnnsszzz, moved past the largest such id already in the table.
-- The advisory lock (held to the end of the calling transaction) keeps two connections from
-- taking the same id between the read and the insert.
CREATE FUNCTION sorrel_new_row_id(table_name text, column_name text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  clock_id bigint := to_char(clock_timestamp(), 'YYYYMMDDHH24MISSMS')::bigint;
  largest bigint;
BEGIN
  PERFORM pg_advisory_xact_lock(hashtext('sorrel_new_row_id.' || lower(table_name)));
  EXECUTE format('SELECT max(%I::bigint) FROM %I WHERE %I ~ ''^[0-9]{17}$''',
                 lower(column_name), lower(table_name), lower(column_name))
    INTO largest;
  RETURN greatest(clock_id, coalesce(largest + 1, 0))::text;
END $$;

-- The extension of a file name with its full stop ('' when none), NULL without a dot in
-- the file's own name.
CREATE FUNCTION sorrel_extension_of(file_name text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN strpos(name, '.') = 0 THEN NULL
              ELSE substring(name FROM '(\.[^.]*)$') END
  FROM (SELECT regexp_replace(coalesce(file_name, ''), '^.*[/\\]', '') AS name) f
$$;

-- Events ---------------------------------------------------------------------------------

-- Approval tasks (documenttasks, TaskType 6): approval_tasks.cpp.
CREATE FUNCTION sorrel_close_approval_tasks(document_id text, contact_id text) RETURNS void
LANGUAGE sql AS $$
  UPDATE documenttasks SET DoneIs = 1, DoneOn = getdate()
  WHERE DocumentID = document_id AND TaskType = 6 AND DoneIs = 0
    AND (contact_id IS NULL OR ContactID = contact_id)
$$;

CREATE FUNCTION sorrel_open_approval_task(document_id text, next_action integer,
                                          extended_approver text, created_by text)
RETURNS void LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  recipient text;
BEGIN
  IF next_action IN (21, 31, 41) THEN
    recipient := extended_approver;
  ELSIF next_action = 15 THEN
    SELECT s.CPAID INTO recipient FROM SetGeneral s WHERE s.id = 1;
  ELSE
    SELECT CASE next_action WHEN 20 THEN d.ULXApproverID WHEN 30 THEN d.ULXApprover2ID
                            WHEN 40 THEN d.ulxPrePublisherID WHEN 50 THEN d.ULXPublisherID END
      INTO recipient FROM Documents d WHERE d.DocumentID = document_id;
  END IF;
  IF coalesce(length(recipient), 0) <> 17 THEN
    RETURN;
  END IF;
  INSERT INTO documenttasks (TaskID, DocumentID, ContactID, TaskType, NextAction, VersNr,
                             CreatorID, CreatedOn, DoneIs)
  VALUES (sorrel_new_row_id('documenttasks', 'TaskID'), document_id, recipient, 6, next_action,
          (SELECT d.ULXVersNr::text FROM Documents d WHERE d.DocumentID = document_id),
          created_by, getdate(), 0);
END $$;

CREATE FUNCTION uspEventLog(EventID text DEFAULT NULL, ContactID text DEFAULT NULL,
                            DocumentID text DEFAULT NULL, EventType integer DEFAULT NULL,
                            y text DEFAULT NULL, hash text DEFAULT NULL,
                            EventNotes text DEFAULT NULL, Source text DEFAULT NULL,
                            NextAction integer DEFAULT NULL,
                            IDExtendedApprover text DEFAULT NULL)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  doc record;
BEGIN
  SELECT d.Extension, d.ULXVersNr INTO doc FROM Documents d WHERE d.DocumentID = DocumentID;
  INSERT INTO DocumentEvents (EventID, DocumentID, ContactID, EventDescription, EventType,
                              Version, Hash, Extension, EventNotes, Source, NextAction,
                              IDExtendedApprover, Host, CreatedOn)
  VALUES (EventID, DocumentID, ContactID, y, EventType, coalesce(doc.ULXVersNr::text, '1'),
          hash, doc.Extension, EventNotes, Source, NextAction, IDExtendedApprover, host_name(),
          getdate());
  IF EventType IN (6, 10, 24, 45) THEN
    PERFORM sorrel_close_approval_tasks(DocumentID, ContactID);
  END IF;
  IF NextAction > 0 THEN
    PERFORM sorrel_open_approval_task(DocumentID, NextAction, IDExtendedApprover, ContactID);
  END IF;
  RETURN 0;
END $$;

-- Document contents ----------------------------------------------------------------------

CREATE TYPE ContentAnswer AS (return_value integer, Status integer, DocumentBinary bytea,
                              SizeOrg integer);

CREATE FUNCTION uspDocumentView(DocID text DEFAULT NULL, FileAge timestamp DEFAULT NULL,
                                hddHash text DEFAULT NULL)
RETURNS SETOF ContentAnswer LANGUAGE sql STABLE AS $$
  SELECT NULL::integer, CASE WHEN upper(p.Hash) = upper(hddHash) THEN 1 ELSE 0 END,
         CASE WHEN upper(p.Hash) = upper(hddHash) THEN NULL ELSE p.DocumentBinary END, p.SizeOrg
  FROM DocumentPublished p WHERE p.DocumentID = DocID AND p.DocumentBinary IS NOT NULL
  UNION ALL SELECT 0, NULL, NULL, NULL
$$;

CREATE FUNCTION uspDocumentDraftView(DocID text DEFAULT NULL, FileAge timestamp DEFAULT NULL)
RETURNS SETOF ContentAnswer LANGUAGE sql STABLE AS $$
  SELECT NULL::integer, 0, d.DocumentBinary, d.SizeOrg FROM DocumentDrafts d
  WHERE d.DocumentID = DocID AND d.DocumentBinary IS NOT NULL
  UNION ALL SELECT 0, NULL, NULL, NULL
$$;

CREATE TYPE PdfAnswer AS (return_value integer, Status integer, DocumentBinary bytea,
                          UpdatedOn timestamp, SizeOrg integer);

CREATE FUNCTION uspPDFView(DocID text DEFAULT NULL, FileAge timestamp DEFAULT NULL)
RETURNS SETOF PdfAnswer LANGUAGE sql STABLE AS $$
  SELECT NULL::integer, coalesce(p.Status, 0),
         CASE WHEN p.Status = 1 THEN NULL ELSE p.DocumentBinary END, p.UpdatedOn, p.SizeOrg
  FROM DocumentPDF p WHERE p.DocumentID = DocID
  UNION ALL SELECT 0, NULL, NULL, NULL, NULL
$$;

CREATE TYPE HistoryAnswer AS (return_value integer, DocumentBinary bytea, SizeOrg integer,
                              DocumentID text, Extension text);

CREATE FUNCTION uspHistory(action text DEFAULT NULL, DocID text DEFAULT NULL)
RETURNS SETOF HistoryAnswer LANGUAGE sql STABLE AS $$
  SELECT NULL::integer, b.DocumentBinary, b.SizeOrg, b.DocumentID, b.Extension
  FROM DocumentBackups b WHERE action = 'file' AND b.EventID = DocID
  UNION ALL SELECT 0, NULL, NULL, NULL, NULL
$$;

CREATE TYPE ThumbnailAnswer AS (return_value integer, DocumentID text, DocumentBinary bytea,
                                SizeOrg integer);

CREATE FUNCTION uspThumbnails(DocID text DEFAULT NULL)
RETURNS SETOF ThumbnailAnswer LANGUAGE sql STABLE AS $$
  SELECT NULL::integer, t.DocumentID, t.DocumentBinary, t.SizeOrg FROM DocumentThumbnails t
  WHERE t.DocumentID = DocID
  UNION ALL SELECT 0, NULL, NULL, NULL
$$;

-- Check-out, check-in, import ------------------------------------------------------------

CREATE FUNCTION uspDocumentCheckOut(DocID text DEFAULT NULL, ContactID_Login text DEFAULT NULL,
                                    FileName text DEFAULT NULL)
RETURNS SETOF ContentAnswer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  holder text;
  here text := btrim(host_name());
  found_document boolean;
BEGIN
  SELECT btrim(coalesce(d.CheckedOutHost, '')), true INTO holder, found_document
  FROM Documents d WHERE d.DocumentID = DocID FOR UPDATE;
  IF found_document IS NULL THEN
    RETURN QUERY SELECT NULL::integer, 2, NULL::bytea, NULL::integer UNION ALL SELECT 0, NULL, NULL, NULL;
    RETURN;
  END IF;
  IF holder <> '' AND lower(holder) <> lower(here) THEN
    -- the row names the workstation that holds the document
    RETURN QUERY SELECT NULL::integer, 99, convert_to(holder, 'UTF8'), NULL::integer
                 UNION ALL SELECT 99, NULL, NULL, NULL;
    RETURN;
  END IF;
  UPDATE Documents SET CheckedOutHost = host_name(), CheckedOutBy = ContactID_Login,
                       CheckedOutOn = getdate(), CheckedOutFile = uspDocumentCheckOut.FileName
  WHERE DocumentID = DocID;
  RETURN QUERY
    SELECT NULL::integer, 0, c.DocumentBinary, c.SizeOrg FROM (
      SELECT 1 AS rank, d.DocumentBinary, d.SizeOrg FROM DocumentDrafts d
      WHERE d.DocumentID = DocID AND d.DocumentBinary IS NOT NULL
      UNION ALL
      SELECT 2, p.DocumentBinary, p.SizeOrg FROM DocumentPublished p
      WHERE p.DocumentID = DocID AND p.DocumentBinary IS NOT NULL
      ORDER BY 1 LIMIT 1) c;
  IF NOT FOUND THEN
    RETURN QUERY SELECT NULL::integer, 2, NULL::bytea, NULL::integer;
  END IF;
  RETURN QUERY SELECT 0, NULL::integer, NULL::bytea, NULL::integer;
END $$;

-- A check-in between its "start" and the post of its row: what the posted content is to be
-- described by. The trigger below applies it when the content arrives.
CREATE TABLE DocumentCheckInsPending (
  DocumentID text NOT NULL PRIMARY KEY,
  Hash text,
  FileName text
);

CREATE TYPE CheckInAnswer AS (return_value integer, DocumentBinary bytea, DocumentID text,
                              SizeOrg integer, SizeComp integer, id integer, Filename text);

CREATE FUNCTION uspDocumentCheckIn_3(DocID text DEFAULT NULL,
                                     CheckInPublished integer DEFAULT NULL,
                                     action text DEFAULT NULL, filename text DEFAULT NULL,
                                     hash text DEFAULT NULL)
RETURNS SETOF CheckInAnswer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  current_hash text;
  document_extension text;
BEGIN
  IF action = 'check' THEN
    SELECT x.Hash INTO current_hash FROM (
      SELECT 1 AS rank, d.Hash FROM DocumentDrafts d
      WHERE d.DocumentID = DocID AND d.DocumentBinary IS NOT NULL
      UNION ALL
      SELECT 2, p.Hash FROM DocumentPublished p
      WHERE p.DocumentID = DocID AND p.DocumentBinary IS NOT NULL
      ORDER BY 1 LIMIT 1) x;
    RETURN QUERY SELECT NULL::integer, NULL::bytea, d.DocumentID, NULL::integer, NULL::integer,
                        0, coalesce(d.CheckedOutFile, uspDocumentCheckIn_3.filename)
                 FROM Documents d WHERE d.DocumentID = DocID;
    RETURN QUERY SELECT CASE WHEN coalesce(current_hash, '') <> ''
                              AND upper(current_hash) = upper(uspDocumentCheckIn_3.hash)
                             THEN 50 ELSE 0 END,
                        NULL::bytea, NULL::text, NULL::integer, NULL::integer, NULL::integer,
                        NULL::text;
  ELSIF action = 'start' THEN
    SELECT d.Extension INTO document_extension FROM Documents d WHERE d.DocumentID = DocID;
    IF FOUND THEN
      INSERT INTO DocumentDrafts (DocumentID, Extension, FileName, UpdatedOn)
      VALUES (DocID, coalesce(sorrel_extension_of(uspDocumentCheckIn_3.filename), document_extension),
              uspDocumentCheckIn_3.filename, getdate())
      ON CONFLICT (DocumentID) DO NOTHING;
      INSERT INTO DocumentCheckInsPending (DocumentID, Hash, FileName)
      VALUES (DocID, uspDocumentCheckIn_3.hash, uspDocumentCheckIn_3.filename)
      ON CONFLICT (DocumentID) DO UPDATE SET Hash = EXCLUDED.Hash, FileName = EXCLUDED.FileName;
    END IF;
    RETURN QUERY SELECT NULL::integer, NULL::bytea, d.DocumentID, d.SizeOrg, d.SizeComp, 0,
                        d.FileName
                 FROM DocumentDrafts d WHERE d.DocumentID = DocID;
    RETURN QUERY SELECT 0, NULL::bytea, NULL::text, NULL::integer, NULL::integer,
                        NULL::integer, NULL::text;
  ELSIF action = 'end' THEN
    UPDATE Documents SET CheckedOutHost = NULL, CheckedOutBy = NULL, CheckedOutOn = NULL,
                         CheckedOutFile = NULL, UpdatedOn = getdate()
    WHERE DocumentID = DocID;
    RETURN QUERY SELECT 0, NULL::bytea, NULL::text, NULL::integer, NULL::integer,
                        NULL::integer, NULL::text;
  ELSE
    RETURN QUERY SELECT 1, NULL::bytea, NULL::text, NULL::integer, NULL::integer,
                        NULL::integer, NULL::text;
  END IF;
END $$;

-- A posted check-in row: the draft's former content goes into DocumentBackups under a new
-- event id, and the draft takes the hash and file name its "start" was given, in the same
-- statement as the new content. Updates of drafts without a pending check-in pass as they are.
CREATE FUNCTION sorrel_store_checked_in_file() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  pending record;
BEGIN
  DELETE FROM DocumentCheckInsPending p WHERE p.DocumentID = NEW.DocumentID
    RETURNING p.Hash, p.FileName INTO pending;
  IF NOT FOUND THEN
    RETURN NEW;
  END IF;
  IF OLD.DocumentBinary IS NOT NULL THEN
    INSERT INTO DocumentBackups (EventID, DocumentID, Extension, VersNr, CreatedOn,
                                 DocumentBinary, SizeOrg, SizeComp, Hash)
    SELECT sorrel_new_row_id('DocumentBackups', 'EventID'), OLD.DocumentID, OLD.Extension,
           (SELECT d.ULXVersNr FROM Documents d WHERE d.DocumentID = OLD.DocumentID),
           getdate(), OLD.DocumentBinary, OLD.SizeOrg, OLD.SizeComp, OLD.Hash;
  END IF;
  NEW.Hash := pending.Hash;
  NEW.FileName := pending.FileName;
  NEW.Extension := coalesce(sorrel_extension_of(pending.FileName), OLD.Extension);
  NEW.UpdatedOn := getdate();
  RETURN NEW;
END $$;

CREATE TRIGGER DocumentDraftsCheckIn BEFORE UPDATE OF DocumentBinary ON DocumentDrafts
  FOR EACH ROW EXECUTE FUNCTION sorrel_store_checked_in_file();

CREATE FUNCTION uspDocumentImport(DocumentID text DEFAULT NULL, FolderID text DEFAULT NULL,
                                  ContactID_Login text DEFAULT NULL,
                                  Importcode text DEFAULT NULL, Extension text DEFAULT NULL,
                                  CreationDate timestamp DEFAULT NULL,
                                  ImportPublished integer DEFAULT NULL)
RETURNS integer LANGUAGE sql AS $$
  INSERT INTO Documents (DocumentID, FolderID, Description, Importcode, Extension, Status,
                         Archive, ULXVersNr, ULXCreatorID, ULXCreated, CreationDate, UpdatedOn)
  VALUES ($1, $2, $4, $4, $5, 100, 0, 1, $3, getdate(), $6, getdate());
  SELECT 0;
$$;

-- Comments and mail ----------------------------------------------------------------------

CREATE FUNCTION uspDocumentComment(action text DEFAULT NULL, DocumentID text DEFAULT NULL,
                                   UserID text DEFAULT NULL, comment text DEFAULT NULL)
RETURNS integer LANGUAGE plpgsql AS $$
BEGIN
  IF action <> 'add' THEN
    RETURN 1;
  END IF;
  INSERT INTO DocumentComments (DocumentID, UserID, Comment, CreatedOn, Deleted)
  VALUES ($2, $3, $4, getdate(), 0);
  RETURN 0;
END $$;

CREATE TYPE MailAddyAnswer AS (return_value integer, MailPlain text);

CREATE FUNCTION uspServerSendMailAddys(DocID text DEFAULT NULL)
RETURNS SETOF MailAddyAnswer LANGUAGE sql STABLE AS $$
  SELECT r.v, r.MailPlain FROM (
    SELECT NULL::integer AS v, a.MailPlain, a.ID AS sort FROM DocumentMailAddys a
    WHERE a.DocumentID = DocID
    UNION ALL SELECT 0, NULL, NULL) r
  ORDER BY r.sort NULLS LAST
$$;

CREATE TYPE MailAnswer AS (return_value integer, mailid text, DocumentID text, MailTo text,
                           Subject text, SendMailOn timestamp);

CREATE FUNCTION uspServerCreateMail(DocID text DEFAULT NULL, MailTemplate integer DEFAULT NULL,
                                    DocAsAtt integer DEFAULT NULL,
                                    DocAsLink integer DEFAULT NULL,
                                    udfMailBody text DEFAULT NULL, MailTo text DEFAULT NULL,
                                    ContactID_Login text DEFAULT NULL,
                                    DocAsPDF integer DEFAULT NULL,
                                    SendMailOn timestamp DEFAULT NULL)
RETURNS SETOF MailAnswer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  tpl record;
  description text;
  recipient text := uspServerCreateMail.MailTo;
  body text := coalesce(udfMailBody, '');
  mail_id text;
BEGIN
  SELECT t.Subject, t.Body INTO tpl FROM MailTemplates t WHERE t.TemplateID = MailTemplate;
  IF NOT FOUND THEN
    RETURN QUERY SELECT 1, NULL::text, NULL::text, NULL::text, NULL::text, NULL::timestamp;
    RETURN;
  END IF;
  SELECT coalesce(d.Description, '') INTO description FROM Documents d WHERE d.DocumentID = DocID;
  description := coalesce(description, '');
  IF coalesce(recipient, '') = '' THEN
    SELECT c.femail INTO recipient FROM Documents d
      JOIN viewContacts c ON c.ContactID = d.ULXCreatorID WHERE d.DocumentID = DocID;
  END IF;
  IF coalesce(recipient, '') = '' THEN
    RETURN QUERY SELECT NULL::integer, '-1'::text, NULL::text, NULL::text, NULL::text,
                        NULL::timestamp
                 UNION ALL SELECT 1, NULL, NULL, NULL, NULL, NULL;
    RETURN;
  END IF;
  mail_id := sorrel_new_row_id('Mails', 'MailID');
  INSERT INTO Mails (MailID, DocumentID, TemplateID, ContactID_Login, MailTo, Subject, MailBody,
                     DocAsAtt, DocAsLink, DocAsPDF, SendMailOn, CreatedOn)
  VALUES (mail_id, DocID, MailTemplate, ContactID_Login, recipient,
          replace(replace(coalesce(tpl.Subject, ''), '%doc%', description), '%body%', body),
          replace(replace(coalesce(tpl.Body, ''), '%doc%', description), '%body%', body),
          DocAsAtt, DocAsLink, DocAsPDF, uspServerCreateMail.SendMailOn, getdate());
  RETURN QUERY SELECT NULL::integer, m.MailID, m.DocumentID, m.MailTo, m.Subject, m.SendMailOn
               FROM Mails m WHERE m.MailID = mail_id
               UNION ALL SELECT 0, NULL, NULL, NULL, NULL, NULL;
END $$;

-- Approval workflow ----------------------------------------------------------------------

CREATE FUNCTION uspDocumentTools(action integer DEFAULT NULL, DocumentID text DEFAULT NULL)
RETURNS integer LANGUAGE plpgsql AS $$
BEGIN
  IF action <> 101 OR NOT EXISTS (SELECT 1 FROM Documents d WHERE d.DocumentID = $2) THEN
    RETURN 1;
  END IF;
  PERFORM sorrel_close_approval_tasks($2, NULL);
  RETURN 0;
END $$;

CREATE FUNCTION webTools(action integer DEFAULT NULL, id text DEFAULT NULL,
                         contactid text DEFAULT NULL, ip text DEFAULT NULL,
                         docAction integer DEFAULT NULL)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  marked integer;
BEGIN
  CASE action
    WHEN 53 THEN
      UPDATE DocumentFunctions SET DraftExecutedOn = getdate() WHERE ID = (
        SELECT f.ID FROM DocumentFunctions f
        WHERE f.DocumentID = $2 AND f.DraftContactID = $3 AND f.docFunction = 20
          AND f.DraftExecutedOn IS NULL ORDER BY f.SortIndex, f.ID LIMIT 1 FOR UPDATE);
      GET DIAGNOSTICS marked = ROW_COUNT;
      RETURN marked;
    WHEN 7 THEN
      RETURN EXISTS (SELECT 1 FROM Documents d WHERE d.DocumentID = $2 AND d.ULXApproverID = $3
                       AND d.Status = 200 AND d.ULXApproved IS NULL)::integer;
    WHEN 73 THEN
      RETURN EXISTS (SELECT 1 FROM Documents d JOIN DocumentFunctions f ON f.DocumentID = d.DocumentID
                     WHERE d.DocumentID = $2 AND f.DraftContactID = $3 AND f.docFunction = 20
                       AND f.DraftExecutedOn IS NULL AND d.Status = 200
                       AND d.ULXApproved IS NOT NULL)::integer;
    WHEN 71 THEN
      RETURN EXISTS (SELECT 1 FROM Documents d WHERE d.DocumentID = $2 AND (
                       (d.Status = 400 AND d.ULXApprover2ID = $3) OR
                       (d.ulxPrePublisherID = $3 AND (d.Status = 425 OR
                        (d.Status = 400 AND coalesce(d.ULXApprover2ID, '') = '')))))::integer;
    ELSE
      RETURN 0;
  END CASE;
END $$;

CREATE TYPE DocumentDetailsAnswer AS (
  return_value integer, ULXCreatorID text, ULXCreated timestamp, PreApproverID text,
  PreApproved timestamp, CentralPreApprovement integer, ULXApproverID text,
  ULXApproved timestamp, ULXApprover2ID text, ULXApproved2 timestamp,
  ULXPrePublisherID text, ULXPrepublished timestamp, ULXPublisherID text,
  ULXPublished timestamp, Status integer, Description text);

CREATE FUNCTION webDocuments(action text DEFAULT NULL, DocumentID text DEFAULT NULL)
RETURNS SETOF DocumentDetailsAnswer LANGUAGE sql STABLE AS $$
  SELECT NULL::integer, d.ULXCreatorID, d.ULXCreated, d.PreApproverID, d.PreApproved,
         d.CentralPreApprovement, d.ULXApproverID, d.ULXApproved, d.ULXApprover2ID,
         d.ULXApproved2, d.ULXPrePublisherID, d.ULXPrePublished, d.ULXPublisherID,
         d.ULXPublished, d.Status, d.Description
  FROM Documents d WHERE $1 = 'docdetails' AND d.DocumentID = $2
  UNION ALL
  SELECT CASE WHEN $1 = 'docdetails' THEN 0 ELSE 1 END, NULL, NULL, NULL, NULL, NULL, NULL,
         NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
$$;

CREATE TYPE ExtendedApproverAnswer AS (return_value integer, ContactID text, DraftContact text,
                                       ExcutedOn timestamp, SortIndex integer);

CREATE FUNCTION ulxSendQMExtended(action integer DEFAULT NULL, DocumentID text DEFAULT NULL)
RETURNS SETOF ExtendedApproverAnswer LANGUAGE sql STABLE AS $$
  SELECT r.v, r.ContactID, r.DraftContact, r.ExcutedOn, r.SortIndex FROM (
    SELECT NULL::integer AS v, f.DraftContactID AS ContactID, c.suchen AS DraftContact,
           f.DraftExecutedOn AS ExcutedOn, f.SortIndex, 0 AS status_row, f.ID
    FROM DocumentFunctions f LEFT JOIN viewContacts c ON c.ContactID = f.DraftContactID
    WHERE $1 = 1 AND f.DocumentID = $2 AND f.docFunction = 20
    UNION ALL
    SELECT CASE WHEN $1 = 1 THEN 0 ELSE 1 END, NULL, NULL, NULL, NULL, 1, NULL) r
  ORDER BY r.status_row, r.SortIndex, r.ID
$$;

-- Document tests -------------------------------------------------------------------------

CREATE TYPE QuestionAnswer AS (
  return_value integer, isAnswered integer, AnswerID integer, Question text, Answer1 text,
  Answer2 text, Answer3 text, Answer1Correct integer, Answer1Answer integer,
  Answer2Correct integer, Answer2Answer integer, Answer3Correct integer,
  Answer3Answer integer);

CREATE FUNCTION uspDocumentQuestions(mode text DEFAULT NULL, DocumentID text DEFAULT NULL,
                                     ContactID text DEFAULT NULL, QuizboxID text DEFAULT NULL,
                                     TestID double precision DEFAULT NULL)
RETURNS SETOF QuestionAnswer LANGUAGE plpgsql AS $$
DECLARE
  run_id integer := round($5)::integer;
  run_test text;
BEGIN
  IF lower(coalesce(mode, '')) <> 'startbytestid' THEN
    RAISE EXCEPTION 'uspDocumentQuestions: unknown mode ''%''', mode;
  END IF;
  -- The run's row is locked, so two calls for a new run make its answer rows once.
  SELECT t.QuizboxID INTO run_test FROM DocumentTest t WHERE t.TestID = run_id FOR UPDATE;
  IF FOUND AND NOT EXISTS (SELECT 1 FROM DocumentTestAnswers a WHERE a.TestID = run_id) THEN
    INSERT INTO DocumentTestAnswers (TestID, QuestionID, IsAnswered, Answer1Answer,
                                     Answer2Answer, Answer3Answer)
    SELECT run_id, q.QuestionID, 0, 0, 0, 0 FROM DocumentTestQuestions q
    WHERE q.QuizboxID = run_test ORDER BY q.SortIndex, q.QuestionID;
  END IF;
  RETURN QUERY
    SELECT NULL::integer, coalesce(a.IsAnswered, 0), a.AnswerID, q.Question, q.Answer1,
           q.Answer2, q.Answer3, coalesce(q.Answer1Correct, 0), coalesce(a.Answer1Answer, 0),
           coalesce(q.Answer2Correct, 0), coalesce(a.Answer2Answer, 0),
           coalesce(q.Answer3Correct, 0), coalesce(a.Answer3Answer, 0)
    FROM DocumentTestAnswers a JOIN DocumentTestQuestions q ON q.QuestionID = a.QuestionID
    WHERE a.TestID = run_id ORDER BY q.SortIndex, a.AnswerID;
  RETURN QUERY SELECT 0, NULL::integer, NULL::integer, NULL::text, NULL::text, NULL::text,
                      NULL::text, NULL::integer, NULL::integer, NULL::integer, NULL::integer,
                      NULL::integer, NULL::integer;
END $$;

CREATE FUNCTION uspTaskManage(TaskID text DEFAULT NULL, DocumentID text DEFAULT NULL,
                              ContactID text DEFAULT NULL, TaskType integer DEFAULT NULL,
                              VersNr text DEFAULT NULL, CreatedBy text DEFAULT NULL,
                              QuizboxID text DEFAULT NULL)
RETURNS integer LANGUAGE sql AS $$
  INSERT INTO documenttasks (TaskID, DocumentID, ContactID, TaskType, VersNr, CreatorID,
                             QuizboxID, CreatedOn, DoneIs)
  VALUES ($1, $2, $3, $4, $5, $6, $7, getdate(), 0);
  SELECT 0;
$$;

CREATE FUNCTION uspDocumentTest(action integer DEFAULT NULL, DocumentID text DEFAULT NULL,
                                ContactID text DEFAULT NULL, QuizboxID text DEFAULT NULL)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
  run_id integer;
BEGIN
  IF action <> 4 THEN
    RAISE EXCEPTION 'uspDocumentTest: unknown action %', action;
  END IF;
  INSERT INTO DocumentTest (QuizboxID, DocumentID, ContactID, VersNr, Startdate, Finished)
  VALUES ($4, $2, $3, (SELECT d.ULXVersNr::text FROM Documents d WHERE d.DocumentID = $2),
          getdate(), 0)
  RETURNING TestID INTO run_id;
  RETURN run_id;
END $$;
