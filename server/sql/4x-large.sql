-- Older server family ("4x"), large data profile for benchmarks: standin_generate()
-- replaces the data with generated subscribers, messages and recipients.
--
--   subscribers  SubscriberObjectID 10000000-0000-0000-0000-<12 hex digits of n>, n = 1..subscribers;
--                every 10th is of type 3, every 50th of type 2 (no broadcasts), the rest type 1
--   messages     BroadcastMessageObjectID 20000000-0000-0000-0000-<12 hex digits of n>;
--                owner subscriber ((n - 1) % subscribers) + 1, every 13th has no owner;
--                every 11th has no start time, every 7th no end time
--   recipients   every message reaches every subscriber of type 1 or 3; a recipient has
--                heard it (Listened 1) with probability "heard" (repeatable: setseed before drawing)
--
-- No WAV files exist for these messages.

CREATE FUNCTION standin_generate(subscribers integer, messages integer, heard double precision)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    SET LOCAL maintenance_work_mem = '256MB';
    SET LOCAL work_mem = '64MB';
    TRUNCATE Subscriber, BroadcastMessage, BroadcastMessageRecipient, Configuration RESTART IDENTITY;
    DROP INDEX IF EXISTS broadcastmessagerecipient_message;
    DROP INDEX IF EXISTS broadcastmessagerecipient_subscriber;
    PERFORM setseed(0.5);

    INSERT INTO Subscriber (SubscriberObjectID, SubscriberType, Alias, DisplayName, DTMFAccessID, FirstName, LastName)
    SELECT ('10000000-0000-0000-0000-' || lpad(to_hex(n), 12, '0'))::uuid,
           CASE WHEN n % 50 = 0 THEN 2 WHEN n % 10 = 0 THEN 3 ELSE 1 END,
           'user' || n,
           f || ' ' || l || ' ' || n,
           (100000 + n)::text,
           f,
           l || n
    FROM generate_series(1, subscribers) AS n,
         LATERAL (SELECT (ARRAY['Ann', 'Ben', 'Cleo', 'Dev', 'Ema', 'Finn', 'Gus', 'Hana'])[1 + n % 8] AS f,
                         (ARRAY['Moss', 'Reed', 'Shaw', 'Lowe', 'Nash', 'Pike', 'Rowe'])[1 + n % 7] AS l) AS names;

    INSERT INTO BroadcastMessage (BroadcastMessageObjectID, Description, MessageID, Owner,
                                  CreationTime, StartTime, EndTime, StreamPath, Priority)
    SELECT ('20000000-0000-0000-0000-' || lpad(to_hex(n), 12, '0'))::uuid,
           'Generated ' || n,
           'BM_' || extract(epoch FROM created)::bigint || '_large-' || n || '.wav',
           CASE WHEN n % 13 = 0 THEN NULL
                ELSE ('10000000-0000-0000-0000-' || lpad(to_hex((n - 1) % subscribers + 1), 12, '0'))::uuid END,
           created,
           CASE WHEN n % 11 = 0 THEN NULL ELSE created + interval '1 hour' END,
           CASE WHEN n % 7 = 0 THEN NULL ELSE created + interval '30 days' END,
           'BM_' || extract(epoch FROM created)::bigint || '_large-' || n || '.wav',
           5
    FROM generate_series(1, messages) AS n,
         LATERAL (SELECT timestamp '2024-01-01 08:00' + n * interval '37 minutes' AS created) AS c;

    INSERT INTO BroadcastMessageRecipient (Message, Subscriber, Listened)
    SELECT m.BroadcastMessageObjectID, s.SubscriberObjectID, CASE WHEN random() < heard THEN 1 ELSE 0 END
    FROM BroadcastMessage m
    CROSS JOIN Subscriber s
    WHERE s.SubscriberType IN (1, 3)
    ORDER BY m.RowID, s.RowID;  -- as the server writes them: a message's recipients together

    CREATE INDEX broadcastmessagerecipient_message ON BroadcastMessageRecipient (Message, Listened);
    CREATE INDEX broadcastmessagerecipient_subscriber ON BroadcastMessageRecipient (Subscriber);
    ANALYZE Subscriber;
    ANALYZE BroadcastMessage;
    ANALYZE BroadcastMessageRecipient;
END
$$;
