-- Older server family ("4x"): the tables, views and stored procedures that Pellucid uses,
-- under the server's own names. Unquoted names fold to lower case, so that
-- "SELECT * FROM vw_BroadcastMessage" and "FROM BroadcastMessage" work as written;
-- column names come back lower-case and the client matches them case-insensitively.
--
-- Object ids are uuid and are NOT unique in the tables: the client must cope with
-- two rows under one id, so every table has a surrogate key RowID instead.
-- Texts are tsql_text, compared as the server compares them (standin.sql).

CREATE TABLE Subscriber (
    RowID              serial PRIMARY KEY,
    SubscriberObjectID uuid    NOT NULL,
    SubscriberType     integer NOT NULL DEFAULT 1,   -- 1 and 3 receive broadcasts, others do not
    Alias              tsql_text,
    DisplayName        tsql_text,
    DTMFAccessID       tsql_text,
    FirstName          tsql_text,
    LastName           tsql_text
);
CREATE INDEX subscriber_objectid ON Subscriber (SubscriberObjectID);

CREATE VIEW vw_Subscriber AS
    SELECT SubscriberObjectID, SubscriberType, Alias, DisplayName, DTMFAccessID, FirstName, LastName
    FROM Subscriber;

CREATE TABLE BroadcastMessage (
    RowID                    serial PRIMARY KEY,
    BroadcastMessageObjectID uuid NOT NULL,
    Description              tsql_text,
    MessageID                tsql_text,
    Owner                    uuid,
    CreationTime             timestamp,
    StartTime                timestamp,
    EndTime                  timestamp,
    StreamPath               tsql_text,
    Priority                 integer
);
CREATE INDEX broadcastmessage_objectid ON BroadcastMessage (BroadcastMessageObjectID);

CREATE VIEW vw_BroadcastMessage AS
    SELECT BroadcastMessageObjectID, Description, Owner,
           CreationTime, StartTime, EndTime, StreamPath
    FROM BroadcastMessage
    ORDER BY RowID;  -- in the order they were stored, as the server lists them, whatever was updated since

CREATE TABLE BroadcastMessageRecipient (
    RowID      serial PRIMARY KEY,
    Message    uuid    NOT NULL,
    Subscriber uuid    NOT NULL,
    Listened   integer NOT NULL DEFAULT 0           -- 0 not heard yet, 1 heard
);
CREATE INDEX broadcastmessagerecipient_message ON BroadcastMessageRecipient (Message, Listened);
CREATE INDEX broadcastmessagerecipient_subscriber ON BroadcastMessageRecipient (Subscriber);

CREATE VIEW vw_BroadcastMessageRecipient AS
    SELECT Message, Subscriber, Listened
    FROM BroadcastMessageRecipient;

-- Configuration and vw_Configuration: configuration.sql, alike on both families.

-- Registers a broadcast message whose voice file the caller has already put into the
-- stream-files folder, and addresses it to every subscriber who receives broadcasts.
-- Parameters left out keep their defaults: the start time is now, there is no end time,
-- and the priority is 5. "@Priority" sits between the two dates on purpose, so a caller
-- that passes values by position rather than by name is caught.
CREATE FUNCTION csp_BroadcastMessageCreate(
    "@MessageName" varchar,
    "@MessageID"   varchar,
    "@StreamPath"  varchar,
    "@Owner"       uuid,
    "@StartTime"   timestamp DEFAULT localtimestamp(0),
    "@Priority"    integer   DEFAULT 5,
    "@EndTime"     timestamp DEFAULT NULL
) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    new_id   uuid := gen_random_uuid();
    affected bigint;
BEGIN
    IF "@MessageID" IS NULL OR btrim("@MessageID") = '' THEN
        RAISE EXCEPTION USING ERRCODE = '23502',
            MESSAGE = 'Procedure or function ''csp_BroadcastMessageCreate'' expects parameter ''@MessageID'', which was not supplied.';
    END IF;
    IF "@StreamPath" IS NULL OR btrim("@StreamPath") = '' THEN
        RAISE EXCEPTION USING ERRCODE = '23502',
            MESSAGE = 'Procedure or function ''csp_BroadcastMessageCreate'' expects parameter ''@StreamPath'', which was not supplied.';
    END IF;
    IF "@Owner" IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '23502',
            MESSAGE = 'Procedure or function ''csp_BroadcastMessageCreate'' expects parameter ''@Owner'', which was not supplied.';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM Subscriber WHERE SubscriberObjectID = "@Owner") THEN
        RAISE EXCEPTION USING ERRCODE = '23503',
            MESSAGE = format('csp_BroadcastMessageCreate: owner %s is not a subscriber of this server.', upper("@Owner"::text));
    END IF;

    INSERT INTO BroadcastMessage (BroadcastMessageObjectID, Description, MessageID, Owner,
                                  CreationTime, StartTime, EndTime, StreamPath, Priority)
    VALUES (new_id, "@MessageName", "@MessageID", "@Owner",
            localtimestamp(0), "@StartTime", "@EndTime", "@StreamPath", "@Priority");
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);

    INSERT INTO BroadcastMessageRecipient (Message, Subscriber, Listened)
    SELECT DISTINCT new_id, SubscriberObjectID, 0
    FROM Subscriber
    WHERE SubscriberType IN (1, 3);
    GET DIAGNOSTICS affected = ROW_COUNT; PERFORM standin_rows_affected(affected);
END
$$;

-- The stand-in's own record of every message row deleted, with its time and the session that deleted
-- it (not part of the server's database): a test that finds a message gone can say when and by whom.
CREATE TABLE standin_deletions (
    DeletedAt   timestamp NOT NULL DEFAULT clock_timestamp(),
    ObjectID    uuid,
    Backend     integer   NOT NULL DEFAULT pg_backend_pid(),
    Transaction bigint    NOT NULL DEFAULT txid_current()
);
CREATE FUNCTION standin_note_deletion() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO standin_deletions (ObjectID) VALUES (OLD.BroadcastMessageObjectID);
    RETURN OLD;
END
$$;
CREATE TRIGGER standin_note_deletion AFTER DELETE ON BroadcastMessage
    FOR EACH ROW EXECUTE FUNCTION standin_note_deletion();
