-- Newer server family ("qrm"), small data profile: a handful of subscribers and messages
-- that hold every case the client must handle. Ids are fixed so that tests can name them.
--
-- Subscribers (vw_Subscriber):
--   id                                    name          alias      DTMF  case
--   00000000-0000-0000-0000-000000000101  Alice Archer  aarcher    1001  ordinary
--   00000000-0000-0000-0000-000000000102  Bob Baker     bbaker     1002  ordinary
--   00000000-0000-0000-0000-000000000103  Zoë O'Brien   zobrien    1003  apostrophe and non-ASCII
--   00000000-0000-0000-0000-000000000104  Carol Carter  ccarter    1004  TWO identical rows under one id
--   00000000-0000-0000-0000-000000000105  Dan Dunn      ddunn      1005  ordinary
--   00000000-0000-0000-0000-000000000106  Eve Bakerson  ebakerson  1006  shares the prefix "Baker"
--   00000000-0000-0000-0000-000000000199  (no row)                       owner without a subscriber row
-- Recipients of a broadcast: all six.
--
-- Messages (vw_BroadcastMessage) and their stream files (vw_StreamFile, FileName relative
-- to the configured stream-files folder):
--   id    owner  created                 start             end               pending  stream file  FileName          case
--   ..201 101    2024-03-01 09:15:30.25  2024-03-02 08:00  2024-04-01 18:00  4        ..301        sample-201.wav    ordinary (101, 102 heard it); fraction of a second
--   ..202 NULL   2024-03-05 14:00        2024-03-05 14:00  2024-03-31 23:59:59  6     ..302        sample-202.wav    no owner
--   ..203 199    2024-03-10 10:30        2024-03-11 09:00  2024-03-20 17:00  5        ..303        sample-203.wav    owner with no subscriber row (103 heard it)
--   ..204 104    2024-03-12 16:45        2024-03-13 08:00  2024-03-27 08:00  6        ..304        sample 204.wav    owner with two subscriber rows; blank in file name
--   ..205 102    2024-04-02 11:00        NULL              NULL              6        ..305        sample-205.wav    no start date and no end date
--   ..206 103    2024-06-01 00:00        2024-06-01 00:00  NULL              0        ..306        sample-206.wav    all recipients heard it; created at midnight; no end date
--   ..207 106    2024-06-15 12:00        NULL              2024-07-15 12:00  6        ..307        sample-207.wav    end date but no start date
--   ..208 101    2024-07-01 08:30        2024-07-01 09:00  2024-07-31 17:00  6        ..308        sample-208.wav    WAV file missing on purpose
--   ..209 102    2024-07-05 17:20        2024-07-06 08:00  2024-07-20 08:00  6        ..309, ..319 sample-209a.wav, sample-209b.wav
--                                                                                                                    TWO message rows under one id
--   ..210 102    2024-07-10 09:00        2024-07-10 09:00  2024-07-17 09:00  0        ..310        sample-210.wav    no recipient rows at all
--   ..211 101    2024-08-10 10:00        2024-08-10 10:00  2024-08-20 10:00  6        ..311        (no row)          stream-file row missing
--   ..212 101    2024-08-11 11:11:11     2024-08-12 08:00  2024-08-22 08:00  6        NULL         -                 no stream-file reference
--   ..213 106    2024-08-01 07:45        2024-08-01 08:00  2024-08-31 08:00  6        ..313        ../escape.wav     file name leads out of the folder
-- (message ids are 00000000-0000-0000-0000-000000000NNN, stream file ids likewise)
--
-- Files: every stream-file row except 308's has its WAV file in the stream-files folder;
-- 313's file exists outside it, one level up, as "escape.wav". standin_sample_files()
-- lists them.
--
-- vw_Configuration: one row, 'System.SystemSetup.DirectoryDatabase.StreamFileLocation' =
-- the stream-files folder, without a trailing slash (taken from standin_setting).
--
-- AuditLog and VoiceFileAllocation start empty.
--
-- standin_reset() empties the tables and puts this data back; loading the profile is
-- calling it once.

-- The files, relative to the stream-files folder, that belong to this profile.
CREATE FUNCTION standin_sample_files() RETURNS SETOF text
LANGUAGE sql IMMUTABLE AS $$
    VALUES ('sample-201.wav'),
           ('sample-202.wav'),
           ('sample-203.wav'),
           ('sample 204.wav'),
           ('sample-205.wav'),
           ('sample-206.wav'),
           ('sample-207.wav'),
           ('sample-209a.wav'),
           ('sample-209b.wav'),
           ('sample-210.wav'),
           ('../escape.wav')
$$;

CREATE FUNCTION standin_reset() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM standin_clear('Subscriber', 'StreamFile', 'BroadcastMessage', 'BroadcastMessageRecipient', 'Configuration', 'VoiceFileAllocation', 'AuditLog');

    INSERT INTO Configuration (FullName, ValueString)
    SELECT 'System.SystemSetup.DirectoryDatabase.StreamFileLocation', Value
    FROM standin_setting WHERE Name = 'StreamFileLocation';

    INSERT INTO Subscriber (ObjectID, Alias, DisplayName, DTMFAccessID, FirstName, LastName) VALUES
        ('00000000-0000-0000-0000-000000000101', 'aarcher',   'Alice Archer', '1001', 'Alice', 'Archer'),
        ('00000000-0000-0000-0000-000000000102', 'bbaker',    'Bob Baker',    '1002', 'Bob',   'Baker'),
        ('00000000-0000-0000-0000-000000000103', 'zobrien',   'Zoë O''Brien', '1003', 'Zoë',   'O''Brien'),
        ('00000000-0000-0000-0000-000000000104', 'ccarter',   'Carol Carter', '1004', 'Carol', 'Carter'),
        ('00000000-0000-0000-0000-000000000104', 'ccarter',   'Carol Carter', '1004', 'Carol', 'Carter'),
        ('00000000-0000-0000-0000-000000000105', 'ddunn',     'Dan Dunn',     '1005', 'Dan',   'Dunn'),
        ('00000000-0000-0000-0000-000000000106', 'ebakerson', 'Eve Bakerson', '1006', 'Eve',   'Bakerson');

    INSERT INTO StreamFile (ObjectID, FileName) VALUES
        ('00000000-0000-0000-0000-000000000301', 'sample-201.wav'),
        ('00000000-0000-0000-0000-000000000302', 'sample-202.wav'),
        ('00000000-0000-0000-0000-000000000303', 'sample-203.wav'),
        ('00000000-0000-0000-0000-000000000304', 'sample 204.wav'),
        ('00000000-0000-0000-0000-000000000305', 'sample-205.wav'),
        ('00000000-0000-0000-0000-000000000306', 'sample-206.wav'),
        ('00000000-0000-0000-0000-000000000307', 'sample-207.wav'),
        ('00000000-0000-0000-0000-000000000308', 'sample-208.wav'),
        ('00000000-0000-0000-0000-000000000309', 'sample-209a.wav'),
        ('00000000-0000-0000-0000-000000000319', 'sample-209b.wav'),
        ('00000000-0000-0000-0000-000000000310', 'sample-210.wav'),
        ('00000000-0000-0000-0000-000000000313', '../escape.wav');

    INSERT INTO BroadcastMessage (ObjectID, SubscriberObjectID, CreationDate, StartDate, EndDate,
                                  StreamFileObjectID, Priority) VALUES
        ('00000000-0000-0000-0000-000000000201', '00000000-0000-0000-0000-000000000101',
         '2024-03-01 09:15:30.25', '2024-03-02 08:00', '2024-04-01 18:00',    '00000000-0000-0000-0000-000000000301', 5),
        ('00000000-0000-0000-0000-000000000202', NULL,
         '2024-03-05 14:00',       '2024-03-05 14:00', '2024-03-31 23:59:59', '00000000-0000-0000-0000-000000000302', 5),
        ('00000000-0000-0000-0000-000000000203', '00000000-0000-0000-0000-000000000199',
         '2024-03-10 10:30',       '2024-03-11 09:00', '2024-03-20 17:00',    '00000000-0000-0000-0000-000000000303', 5),
        ('00000000-0000-0000-0000-000000000204', '00000000-0000-0000-0000-000000000104',
         '2024-03-12 16:45',       '2024-03-13 08:00', '2024-03-27 08:00',    '00000000-0000-0000-0000-000000000304', 5),
        ('00000000-0000-0000-0000-000000000205', '00000000-0000-0000-0000-000000000102',
         '2024-04-02 11:00',       NULL,               NULL,                  '00000000-0000-0000-0000-000000000305', 5),
        ('00000000-0000-0000-0000-000000000206', '00000000-0000-0000-0000-000000000103',
         '2024-06-01 00:00',       '2024-06-01 00:00', NULL,                  '00000000-0000-0000-0000-000000000306', 5),
        ('00000000-0000-0000-0000-000000000207', '00000000-0000-0000-0000-000000000106',
         '2024-06-15 12:00',       NULL,               '2024-07-15 12:00',    '00000000-0000-0000-0000-000000000307', 5),
        ('00000000-0000-0000-0000-000000000208', '00000000-0000-0000-0000-000000000101',
         '2024-07-01 08:30',       '2024-07-01 09:00', '2024-07-31 17:00',    '00000000-0000-0000-0000-000000000308', 5),
        ('00000000-0000-0000-0000-000000000209', '00000000-0000-0000-0000-000000000102',
         '2024-07-05 17:20',       '2024-07-06 08:00', '2024-07-20 08:00',    '00000000-0000-0000-0000-000000000309', 5),
        ('00000000-0000-0000-0000-000000000209', '00000000-0000-0000-0000-000000000102',
         '2024-07-05 17:20',       '2024-07-06 08:00', '2024-07-20 08:00',    '00000000-0000-0000-0000-000000000319', 5),
        ('00000000-0000-0000-0000-000000000210', '00000000-0000-0000-0000-000000000102',
         '2024-07-10 09:00',       '2024-07-10 09:00', '2024-07-17 09:00',    '00000000-0000-0000-0000-000000000310', 5),
        ('00000000-0000-0000-0000-000000000211', '00000000-0000-0000-0000-000000000101',
         '2024-08-10 10:00',       '2024-08-10 10:00', '2024-08-20 10:00',    '00000000-0000-0000-0000-000000000311', 5),
        ('00000000-0000-0000-0000-000000000212', '00000000-0000-0000-0000-000000000101',
         '2024-08-11 11:11:11',    '2024-08-12 08:00', '2024-08-22 08:00',    NULL, 5),
        ('00000000-0000-0000-0000-000000000213', '00000000-0000-0000-0000-000000000106',
         '2024-08-01 07:45',       '2024-08-01 08:00', '2024-08-31 08:00',    '00000000-0000-0000-0000-000000000313', 5);

    -- Every message but 210 reaches all six subscribers; who heard what:
    -- 201: 101 and 102; 203: 103; 206: all of them.
    INSERT INTO BroadcastMessageRecipient (BroadcastMessageObjectID, SubscriberObjectID, Status)
    SELECT ('00000000-0000-0000-0000-000000000' || m)::uuid,
           ('00000000-0000-0000-0000-000000000' || s)::uuid,
           CASE WHEN m = 206 OR (m, s) IN ((201, 101), (201, 102), (203, 103)) THEN 1 ELSE 0 END
    FROM unnest(ARRAY[201, 202, 203, 204, 205, 206, 207, 208, 209, 211, 212, 213]) AS m
    CROSS JOIN unnest(ARRAY[101, 102, 103, 104, 105, 106]) AS s
    ORDER BY m, s;
END
$$;
