-- Newer server family ("qrm"), large data profile for benchmarks: standin_generate()
-- replaces the data with generated subscribers, messages, stream files and recipients.
--
--   subscribers  ObjectID 10000000-0000-0000-0000-<12 hex digits of n>, n = 1..subscribers
--   messages     ObjectID 20000000-0000-0000-0000-<12 hex digits of n>;
--                owner subscriber ((n - 1) % subscribers) + 1, every 13th has no owner;
--                every 11th has no start date, every 7th no end date
--   stream files ObjectID 30000000-0000-0000-0000-<12 hex digits of n>, FileName large-<n>.wav
--   recipients   every message reaches every subscriber; a recipient has heard it
--                (Status 1) with probability "heard" (repeatable: setseed before drawing)
--
-- The stream-files location stays configured; no WAV files exist for these messages.

CREATE FUNCTION standin_generate(subscribers integer, messages integer, heard double precision)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    SET LOCAL maintenance_work_mem = '256MB';
    SET LOCAL work_mem = '64MB';
    TRUNCATE Subscriber, StreamFile, BroadcastMessage, BroadcastMessageRecipient, Configuration,
             VoiceFileAllocation, AuditLog RESTART IDENTITY;
    DROP INDEX IF EXISTS broadcastmessagerecipient_message;
    DROP INDEX IF EXISTS broadcastmessagerecipient_subscriber;
    PERFORM setseed(0.5);

    INSERT INTO Configuration (FullName, ValueString)
    SELECT 'System.SystemSetup.DirectoryDatabase.StreamFileLocation', Value
    FROM standin_setting WHERE Name = 'StreamFileLocation';

    INSERT INTO Subscriber (ObjectID, Alias, DisplayName, DTMFAccessID, FirstName, LastName)
    SELECT ('10000000-0000-0000-0000-' || lpad(to_hex(n), 12, '0'))::uuid,
           'user' || n,
           f || ' ' || l || ' ' || n,
           (100000 + n)::text,
           f,
           l || n
    FROM generate_series(1, subscribers) AS n,
         LATERAL (SELECT (ARRAY['Ann', 'Ben', 'Cleo', 'Dev', 'Ema', 'Finn', 'Gus', 'Hana'])[1 + n % 8] AS f,
                         (ARRAY['Moss', 'Reed', 'Shaw', 'Lowe', 'Nash', 'Pike', 'Rowe'])[1 + n % 7] AS l) AS names;

    INSERT INTO StreamFile (ObjectID, FileName)
    SELECT ('30000000-0000-0000-0000-' || lpad(to_hex(n), 12, '0'))::uuid, 'large-' || n || '.wav'
    FROM generate_series(1, messages) AS n;

    INSERT INTO BroadcastMessage (ObjectID, SubscriberObjectID, CreationDate, StartDate, EndDate,
                                  StreamFileObjectID, Priority)
    SELECT ('20000000-0000-0000-0000-' || lpad(to_hex(n), 12, '0'))::uuid,
           CASE WHEN n % 13 = 0 THEN NULL
                ELSE ('10000000-0000-0000-0000-' || lpad(to_hex((n - 1) % subscribers + 1), 12, '0'))::uuid END,
           created,
           CASE WHEN n % 11 = 0 THEN NULL ELSE created + interval '1 hour' END,
           CASE WHEN n % 7 = 0 THEN NULL ELSE created + interval '30 days' END,
           ('30000000-0000-0000-0000-' || lpad(to_hex(n), 12, '0'))::uuid,
           5
    FROM generate_series(1, messages) AS n,
         LATERAL (SELECT timestamp '2024-01-01 08:00' + n * interval '37 minutes' AS created) AS c;

    INSERT INTO BroadcastMessageRecipient (BroadcastMessageObjectID, SubscriberObjectID, Status)
    SELECT m.ObjectID, s.ObjectID, CASE WHEN random() < heard THEN 1 ELSE 0 END
    FROM BroadcastMessage m
    CROSS JOIN Subscriber s
    ORDER BY m.RowID, s.RowID;  -- as the server writes them: a message's recipients together

    CREATE INDEX broadcastmessagerecipient_message
        ON BroadcastMessageRecipient (BroadcastMessageObjectID, Status);
    CREATE INDEX broadcastmessagerecipient_subscriber
        ON BroadcastMessageRecipient (SubscriberObjectID);
    ANALYZE Subscriber;
    ANALYZE StreamFile;
    ANALYZE BroadcastMessage;
    ANALYZE BroadcastMessageRecipient;
END
$$;
