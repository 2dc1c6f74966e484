-- Newer server family ("qrm"): the tables, views and stored procedures that Pellucid uses,
-- under the server's own names. Unquoted names fold to lower case, so that
-- "SELECT * FROM vw_BroadcastMessage" works as written; column names come back
-- lower-case and the client matches them case-insensitively.
--
-- Object ids are uuid and are NOT unique in the tables: the client must cope with
-- two rows under one id, so every table has a surrogate key RowID instead.
-- Texts are tsql_text, compared as the server compares them (standin.sql).
--
-- Every stored procedure writes one row into AuditLog: who called it (@AuditAlias),
-- with which tool (@AuditComponent), which procedure and when.


CREATE TABLE Subscriber (
    RowID        serial PRIMARY KEY,
    ObjectID     uuid NOT NULL,
    Alias        tsql_text,
    DisplayName  tsql_text,
    DTMFAccessID tsql_text,
    FirstName    tsql_text,
    LastName     tsql_text
);
CREATE INDEX subscriber_objectid ON Subscriber (ObjectID);

CREATE VIEW vw_Subscriber AS
    SELECT ObjectID, Alias, DisplayName, DTMFAccessID, FirstName, LastName
    FROM Subscriber;

CREATE TABLE StreamFile (
    RowID    serial    PRIMARY KEY,
    ObjectID uuid      NOT NULL,
    FileName tsql_text NOT NULL                       -- relative to the stream-files folder
);
CREATE INDEX streamfile_objectid ON StreamFile (ObjectID);

CREATE VIEW vw_StreamFile AS
    SELECT ObjectID, FileName
    FROM StreamFile;

CREATE TABLE BroadcastMessage (
    RowID              serial PRIMARY KEY,
    ObjectID           uuid NOT NULL,
    SubscriberObjectID uuid,
    CreationDate       timestamp,
    StartDate          timestamp,
    EndDate            timestamp,
    StreamFileObjectID uuid,
    Priority           integer
);
CREATE INDEX broadcastmessage_objectid ON BroadcastMessage (ObjectID);

CREATE VIEW vw_BroadcastMessage AS
    SELECT ObjectID, SubscriberObjectID, CreationDate, StartDate, EndDate, StreamFileObjectID
    FROM BroadcastMessage
    ORDER BY RowID;  -- in the order they were stored, as the server lists them, whatever was updated since

CREATE TABLE BroadcastMessageRecipient (
    RowID                    serial PRIMARY KEY,
    BroadcastMessageObjectID uuid    NOT NULL,
    SubscriberObjectID       uuid    NOT NULL,
    Status                   integer NOT NULL DEFAULT 0   -- 0 not heard yet, 1 heard
);
CREATE INDEX broadcastmessagerecipient_message
    ON BroadcastMessageRecipient (BroadcastMessageObjectID, Status);
CREATE INDEX broadcastmessagerecipient_subscriber
    ON BroadcastMessageRecipient (SubscriberObjectID);

CREATE VIEW vw_BroadcastMessageRecipient AS
    SELECT BroadcastMessageObjectID, SubscriberObjectID, Status
    FROM BroadcastMessageRecipient;

-- Configuration and vw_Configuration: configuration.sql, alike on both families.

-- Voice files handed out by csp_AllocateVoiceFile; MessageObjectID is filled in when
-- csp_BroadcastMessageCreate registers a message for the file.
CREATE TABLE VoiceFileAllocation (
    RowID           serial PRIMARY KEY,
    FileName        tsql_text NOT NULL UNIQUE,
    AllocatedAt     timestamp NOT NULL DEFAULT localtimestamp(3),
    ReserveTime     integer,
    AuditAlias      tsql_text,
    AuditComponent  tsql_text,
    MessageObjectID uuid
);

CREATE TABLE AuditLog (
    AuditID        serial PRIMARY KEY,
    AuditTime      timestamp NOT NULL DEFAULT localtimestamp(3),
    ProcedureName  tsql_text NOT NULL,
    AuditAlias     tsql_text,
    AuditComponent tsql_text,
    ObjectID       uuid,                              -- the message or file concerned, if any
    Detail         text
);

-- Checks the audit stamp that every procedure takes, and records the call.
CREATE FUNCTION standin_audit(procname text, alias varchar, component varchar,
                              objectid uuid, detail text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    affected bigint;
BEGIN
    IF alias IS NULL OR btrim(alias) = '' THEN
        RAISE EXCEPTION USING ERRCODE = '23502',
            MESSAGE = format('Procedure or function ''%s'' expects parameter ''@AuditAlias'', which was not supplied.', procname);
    END IF;
    IF component IS NULL OR btrim(component) = '' THEN
        RAISE EXCEPTION USING ERRCODE = '23502',
            MESSAGE = format('Procedure or function ''%s'' expects parameter ''@AuditComponent'', which was not supplied.', procname);
    END IF;
    INSERT INTO AuditLog (ProcedureName, AuditAlias, AuditComponent, ObjectID, Detail)
    VALUES (procname, alias, component, objectid, detail);
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
END
$$;

-- Hands out a fresh, unique voice file name (relative to the stream-files folder) in the
-- output parameter "@FileName". What it was given there on input is ignored.
CREATE FUNCTION csp_AllocateVoiceFile(
    "@AuditAlias"     varchar,
    "@AuditComponent" varchar,
    "@ReserveTime"    integer DEFAULT 2,
    INOUT "@FileName" varchar DEFAULT NULL
)
LANGUAGE plpgsql AS $$
DECLARE
    new_name varchar := replace(gen_random_uuid()::text, '-', '') || '.wav';
    affected bigint;
BEGIN
    PERFORM standin_audit('csp_AllocateVoiceFile', "@AuditAlias", "@AuditComponent", NULL,
                          format('FileName=%s ReserveTime=%s', new_name, "@ReserveTime"));
    INSERT INTO VoiceFileAllocation (FileName, ReserveTime, AuditAlias, AuditComponent)
    VALUES (new_name, "@ReserveTime", "@AuditAlias", "@AuditComponent");
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
    "@FileName" := new_name;
END
$$;

-- Registers a broadcast message for a voice file that csp_AllocateVoiceFile handed out
-- (and that the caller has put into the stream-files folder), and addresses it to every
-- subscriber. Parameters left out keep their defaults: the start date is now, there is
-- no end date, and the priority is 5. "@Priority" sits between the two dates on purpose,
-- so a caller that passes values by position rather than by name is caught.
CREATE FUNCTION csp_BroadcastMessageCreate(
    "@AuditAlias"         varchar,
    "@AuditComponent"     varchar,
    "@StreamFile"         varchar,
    "@SubscriberObjectID" uuid,
    "@StartDate"          timestamp DEFAULT localtimestamp(0),
    "@Priority"           integer   DEFAULT 5,
    "@EndDate"            timestamp DEFAULT NULL
) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    message_id uuid := gen_random_uuid();
    file_id    uuid := gen_random_uuid();
    allocation VoiceFileAllocation%ROWTYPE;
    affected   bigint;
BEGIN
    PERFORM standin_audit('csp_BroadcastMessageCreate', "@AuditAlias", "@AuditComponent", message_id,
                          format('StreamFile=%s SubscriberObjectID=%s', "@StreamFile", "@SubscriberObjectID"));

    IF "@StreamFile" IS NULL OR btrim("@StreamFile") = '' THEN
        RAISE EXCEPTION USING ERRCODE = '23502',
            MESSAGE = 'Procedure or function ''csp_BroadcastMessageCreate'' expects parameter ''@StreamFile'', which was not supplied.';
    END IF;
    SELECT * INTO allocation FROM VoiceFileAllocation WHERE FileName = "@StreamFile";
    IF NOT FOUND THEN
        RAISE EXCEPTION USING ERRCODE = '23503',
            MESSAGE = format('csp_BroadcastMessageCreate: stream file ''%s'' was not allocated by csp_AllocateVoiceFile.', "@StreamFile");
    END IF;
    IF allocation.MessageObjectID IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = '23505',
            MESSAGE = format('csp_BroadcastMessageCreate: stream file ''%s'' already belongs to message %s.',
                             "@StreamFile", upper(allocation.MessageObjectID::text));
    END IF;
    IF "@SubscriberObjectID" IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '23502',
            MESSAGE = 'Procedure or function ''csp_BroadcastMessageCreate'' expects parameter ''@SubscriberObjectID'', which was not supplied.';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM Subscriber WHERE ObjectID = "@SubscriberObjectID") THEN
        RAISE EXCEPTION USING ERRCODE = '23503',
            MESSAGE = format('csp_BroadcastMessageCreate: subscriber %s does not exist.', upper("@SubscriberObjectID"::text));
    END IF;

    INSERT INTO StreamFile (ObjectID, FileName) VALUES (file_id, allocation.FileName);
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
    INSERT INTO BroadcastMessage (ObjectID, SubscriberObjectID, CreationDate, StartDate, EndDate,
                                  StreamFileObjectID, Priority)
    VALUES (message_id, "@SubscriberObjectID", localtimestamp(0), "@StartDate", "@EndDate",
            file_id, "@Priority");
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
    INSERT INTO BroadcastMessageRecipient (BroadcastMessageObjectID, SubscriberObjectID, Status)
    SELECT DISTINCT message_id, ObjectID, 0 FROM Subscriber;
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
    UPDATE VoiceFileAllocation SET MessageObjectID = message_id WHERE RowID = allocation.RowID;
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
END
$$;

-- Removes a broadcast message: its rows (all of them, should there be several under the
-- id), its recipients and its stream-file rows. The voice file itself stays on disk.
CREATE FUNCTION csp_BroadcastMessageDelete(
    "@AuditAlias"     varchar,
    "@AuditComponent" varchar,
    "@ObjectID"       uuid
) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    affected bigint;
BEGIN
    PERFORM standin_audit('csp_BroadcastMessageDelete', "@AuditAlias", "@AuditComponent", "@ObjectID", NULL);

    IF "@ObjectID" IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '23502',
            MESSAGE = 'Procedure or function ''csp_BroadcastMessageDelete'' expects parameter ''@ObjectID'', which was not supplied.';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM BroadcastMessage WHERE ObjectID = "@ObjectID") THEN
        RAISE EXCEPTION USING ERRCODE = 'P0002',
            MESSAGE = format('csp_BroadcastMessageDelete: broadcast message %s does not exist.', upper("@ObjectID"::text));
    END IF;

    DELETE FROM BroadcastMessageRecipient WHERE BroadcastMessageObjectID = "@ObjectID";
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
    DELETE FROM StreamFile
        WHERE ObjectID IN (SELECT StreamFileObjectID FROM BroadcastMessage WHERE ObjectID = "@ObjectID");
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
    DELETE FROM BroadcastMessage WHERE ObjectID = "@ObjectID";
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
END
$$;
