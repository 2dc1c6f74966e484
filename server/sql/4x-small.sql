-- Older server family ("4x"), small data profile: a handful of subscribers and messages
-- that hold every case the client must handle. Ids are fixed so that tests can name them.
--
-- Subscribers (vw_Subscriber; SubscriberType 1 and 3 receive broadcasts and are listed
-- by the subscriber search, other types are not):
--   id                                    type  name          alias      DTMF  case
--   00000000-0000-0000-0000-000000000101  1     Alice Archer  aarcher    1001  ordinary
--   00000000-0000-0000-0000-000000000102  3     Bob Baker     bbaker     1002  ordinary, type 3
--   00000000-0000-0000-0000-000000000103  1     Zoë O'Brien   zobrien    1003  apostrophe and non-ASCII
--   00000000-0000-0000-0000-000000000104  1     Carol Carter  ccarter    1004  TWO identical rows under one id
--   00000000-0000-0000-0000-000000000105  2     Dan Dunn      ddunn      1005  type 2: no recipient, not searchable
--   00000000-0000-0000-0000-000000000106  3     Eve Bakerson  ebakerson  1006  shares the prefix "Baker"
--   00000000-0000-0000-0000-000000000199  -     (no row)                       owner without a subscriber row
-- Recipients of a broadcast: 101, 102, 103, 104, 106 (five).
--
-- Messages (vw_BroadcastMessage; StreamPath relative to "<Root Path>Stream Files/"):
--   id    owner  created                 start             end               pending  case
--   ..201 101    2024-03-01 09:15:30.25  2024-03-02 08:00  2024-04-01 18:00  3        ordinary (101, 102 heard it); fraction of a second
--   ..202 NULL   2024-03-05 14:00        2024-03-05 14:00  2024-03-31 23:59:59  5     no owner
--   ..203 199    2024-03-10 10:30        2024-03-11 09:00  2024-03-20 17:00  4        owner with no subscriber row (103 heard it)
--   ..204 104    2024-03-12 16:45        2024-03-13 08:00  2024-03-27 08:00  5        owner with two subscriber rows; blank in file name
--   ..205 102    2024-04-02 11:00        NULL              NULL              5        no start date and no end date
--   ..206 103    2024-06-01 00:00        2024-06-01 00:00  NULL              0        all recipients heard it; created at midnight; no end date
--   ..207 106    2024-06-15 12:00        NULL              2024-07-15 12:00  5        end date but no start date
--   ..208 101    2024-07-01 08:30        2024-07-01 09:00  2024-07-31 17:00  5        WAV file missing on purpose
--   ..209 102    2024-07-05 17:20        2024-07-06 08:00  2024-07-20 08:00  5        TWO message rows under one id, each with its own file
--   ..210 102    2024-07-10 09:00        2024-07-10 09:00  2024-07-17 09:00  0        no recipient rows at all
--   ..213 106    2024-08-01 07:45        2024-08-01 08:00  2024-08-31 08:00  5        StreamPath "../escape.wav" leads out of the folder
-- (ids are 00000000-0000-0000-0000-000000000NNN)
--
-- Files: every message except 208 has its WAV file in "<Root Path>Stream Files/"; 213's
-- file exists outside it, as "<Root Path>escape.wav". standin_sample_files() lists them.
--
-- vw_Configuration has no rows on this family.
--
-- standin_reset() empties the tables and puts this data back; loading the profile is
-- calling it once.

-- The files, relative to the stream-files folder, that belong to this profile.
CREATE FUNCTION standin_sample_files() RETURNS SETOF text
LANGUAGE sql IMMUTABLE AS $$
    VALUES ('BM_1709284530_welcome.wav'),
           ('BM_1709647200_holiday.wav'),
           ('BM_1710066600_firedrill.wav'),
           ('BM_1710261900_staff meeting.wav'),
           ('BM_1712055600_reminder.wav'),
           ('BM_1717200000_june.wav'),
           ('BM_1718452800_survey.wav'),
           ('BM_1720200000_twin-a.wav'),
           ('BM_1720200000_twin-b.wav'),
           ('BM_1720602000_nobody.wav'),
           ('../escape.wav')
$$;

CREATE FUNCTION standin_reset() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM standin_clear('Subscriber', 'BroadcastMessage', 'BroadcastMessageRecipient', 'Configuration');

    INSERT INTO Subscriber (SubscriberObjectID, SubscriberType, Alias, DisplayName, DTMFAccessID, FirstName, LastName) VALUES
        ('00000000-0000-0000-0000-000000000101', 1, 'aarcher',   'Alice Archer', '1001', 'Alice', 'Archer'),
        ('00000000-0000-0000-0000-000000000102', 3, 'bbaker',    'Bob Baker',    '1002', 'Bob',   'Baker'),
        ('00000000-0000-0000-0000-000000000103', 1, 'zobrien',   'Zoë O''Brien', '1003', 'Zoë',   'O''Brien'),
        ('00000000-0000-0000-0000-000000000104', 1, 'ccarter',   'Carol Carter', '1004', 'Carol', 'Carter'),
        ('00000000-0000-0000-0000-000000000104', 1, 'ccarter',   'Carol Carter', '1004', 'Carol', 'Carter'),
        ('00000000-0000-0000-0000-000000000105', 2, 'ddunn',     'Dan Dunn',     '1005', 'Dan',   'Dunn'),
        ('00000000-0000-0000-0000-000000000106', 3, 'ebakerson', 'Eve Bakerson', '1006', 'Eve',   'Bakerson');

    INSERT INTO BroadcastMessage (BroadcastMessageObjectID, Description, MessageID, Owner,
                                  CreationTime, StartTime, EndTime, StreamPath, Priority) VALUES
        ('00000000-0000-0000-0000-000000000201', 'Welcome',         'BM_1709284530_welcome.wav',       '00000000-0000-0000-0000-000000000101',
         '2024-03-01 09:15:30.25', '2024-03-02 08:00', '2024-04-01 18:00',    'BM_1709284530_welcome.wav', 5),
        ('00000000-0000-0000-0000-000000000202', 'Holiday closing', 'BM_1709647200_holiday.wav',       NULL,
         '2024-03-05 14:00',       '2024-03-05 14:00', '2024-03-31 23:59:59', 'BM_1709647200_holiday.wav', 5),
        ('00000000-0000-0000-0000-000000000203', 'Fire drill',      'BM_1710066600_firedrill.wav',     '00000000-0000-0000-0000-000000000199',
         '2024-03-10 10:30',       '2024-03-11 09:00', '2024-03-20 17:00',    'BM_1710066600_firedrill.wav', 5),
        ('00000000-0000-0000-0000-000000000204', 'Staff meeting',   'BM_1710261900_staff meeting.wav', '00000000-0000-0000-0000-000000000104',
         '2024-03-12 16:45',       '2024-03-13 08:00', '2024-03-27 08:00',    'BM_1710261900_staff meeting.wav', 5),
        ('00000000-0000-0000-0000-000000000205', 'Reminder',        'BM_1712055600_reminder.wav',      '00000000-0000-0000-0000-000000000102',
         '2024-04-02 11:00',       NULL,               NULL,                  'BM_1712055600_reminder.wav', 5),
        ('00000000-0000-0000-0000-000000000206', 'June news',       'BM_1717200000_june.wav',          '00000000-0000-0000-0000-000000000103',
         '2024-06-01 00:00',       '2024-06-01 00:00', NULL,                  'BM_1717200000_june.wav', 5),
        ('00000000-0000-0000-0000-000000000207', 'Survey',          'BM_1718452800_survey.wav',        '00000000-0000-0000-0000-000000000106',
         '2024-06-15 12:00',       NULL,               '2024-07-15 12:00',    'BM_1718452800_survey.wav', 5),
        ('00000000-0000-0000-0000-000000000208', 'Missing file',    'BM_1719822600_missing.wav',       '00000000-0000-0000-0000-000000000101',
         '2024-07-01 08:30',       '2024-07-01 09:00', '2024-07-31 17:00',    'BM_1719822600_missing.wav', 5),
        ('00000000-0000-0000-0000-000000000209', 'Twin, first row', 'BM_1720200000_twin-a.wav',        '00000000-0000-0000-0000-000000000102',
         '2024-07-05 17:20',       '2024-07-06 08:00', '2024-07-20 08:00',    'BM_1720200000_twin-a.wav', 5),
        ('00000000-0000-0000-0000-000000000209', 'Twin, second row','BM_1720200000_twin-b.wav',        '00000000-0000-0000-0000-000000000102',
         '2024-07-05 17:20',       '2024-07-06 08:00', '2024-07-20 08:00',    'BM_1720200000_twin-b.wav', 5),
        ('00000000-0000-0000-0000-000000000210', 'Nobody',          'BM_1720602000_nobody.wav',        '00000000-0000-0000-0000-000000000102',
         '2024-07-10 09:00',       '2024-07-10 09:00', '2024-07-17 09:00',    'BM_1720602000_nobody.wav', 5),
        ('00000000-0000-0000-0000-000000000213', 'Escape',          'BM_1722498300_escape.wav',        '00000000-0000-0000-0000-000000000106',
         '2024-08-01 07:45',       '2024-08-01 08:00', '2024-08-31 08:00',    '../escape.wav', 5);

    -- Every message but 210 reaches the five broadcast subscribers; who heard what:
    -- 201: 101 and 102; 203: 103; 206: all of them.
    INSERT INTO BroadcastMessageRecipient (Message, Subscriber, Listened)
    SELECT ('00000000-0000-0000-0000-000000000' || m)::uuid,
           ('00000000-0000-0000-0000-000000000' || s)::uuid,
           CASE WHEN m = 206 OR (m, s) IN ((201, 101), (201, 102), (203, 103)) THEN 1 ELSE 0 END
    FROM unnest(ARRAY[201, 202, 203, 204, 205, 206, 207, 208, 209, 213]) AS m
    CROSS JOIN unnest(ARRAY[101, 102, 103, 104, 106]) AS s
    ORDER BY m, s;
END
$$;
