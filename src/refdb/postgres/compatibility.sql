-- The T-SQL functions the components' statements use, answered by PostgreSQL functions of
-- the same names, so that every statement goes to the server as the text stands (the ODBC
-- backend translates nothing):
--   IsNull(a, b)        the first value unless it is NULL (T-SQL's two-argument isnull)
--   GetDate()           the server's local time now, to the millisecond
--   host_name()         the workstation id of the connection: the ODBC backend sets it at
--                       connect (sorrel.host_name) from the connection string's
--                       Workstation ID / WSID, else the client machine's name
--   dbo.ContactDisplayName(contactid, mask)   a contact's name by a mask (see below)
-- The components write no [bracketed] names, no "+" on texts and no other T-SQL that would
-- need rewriting; names are unquoted, so they fold to lower case on both sides.

CREATE SCHEMA IF NOT EXISTS dbo;

-- isnull is a keyword of PostgreSQL's grammar, but one that may name a function.
CREATE FUNCTION isnull(value anycompatible, replacement anycompatible)
RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(value, replacement) $$;

CREATE FUNCTION getdate() RETURNS timestamp(3) LANGUAGE sql VOLATILE AS $$
  SELECT clock_timestamp()::timestamp(3)
$$;

CREATE FUNCTION host_name() RETURNS text LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('sorrel.host_name', true), ''),
                  host(inet_client_addr()), '')
$$;

-- The display name of a contact by a mask: "%f" first name, "%l" last name, "%t" title,
-- "%d" department, "%%" a percent sign, any other character as it stands; an empty mask
-- means "%f %l". The result is trimmed of blanks; NULL when the contact does not exist.
CREATE FUNCTION dbo.ContactDisplayName(contact_id text, mask text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  c record;
  pattern text := coalesce(nullif(mask, ''), '%f %l');
  out text := '';
  i integer := 1;
  ch text;
BEGIN
  SELECT Firstname, Lastname, Title, Department INTO c FROM Contacts WHERE ContactID = contact_id;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  WHILE i <= length(pattern) LOOP
    ch := substr(pattern, i, 1);
    IF ch <> '%' OR i = length(pattern) THEN
      out := out || ch;
    ELSE
      i := i + 1;
      ch := substr(pattern, i, 1);
      out := out || CASE ch
        WHEN 'f' THEN coalesce(c.Firstname, '')
        WHEN 'l' THEN coalesce(c.Lastname, '')
        WHEN 't' THEN coalesce(c.Title, '')
        WHEN 'd' THEN coalesce(c.Department, '')
        WHEN '%' THEN '%'
        ELSE '%' || ch
      END;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN btrim(out, ' ');
END $$;
