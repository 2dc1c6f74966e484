#!/usr/bin/env bash
# Checks the server stand-in against a real PostgreSQL through psql and through ODBC with
# the program's fixed connection string. Uses a state folder of its own, so running
# clusters of the build or the demo are left alone. Ends with "N passed, N failed".
#
#   server/test-standin.sh [TEST...]      (default: every test)

set -uo pipefail

SERVER_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
STANDIN=$SERVER_DIR/standin
CONNECTION='Driver={SQL Server};server=;database=HalvoDb'
export PELLUCID_STANDIN_DIR=${STANDIN_TEST_DIR:-$(dirname "$SERVER_DIR")/build/standin-selftest}

passed=0
failed=0
problems=()

# Records a failed expectation of the running test.
fail() { problems+=("$*"); }

expect_eq() {
    local what=$1 actual=$2 expected=$3
    [[ $actual == "$expected" ]] || fail "$what: expected [$expected], got [$actual]"
}

expect_match() {
    local what=$1 actual=$2 pattern=$3
    [[ $actual =~ $pattern ]] || fail "$what: [$actual] does not match /$pattern/"
}

# Runs SQL on a family's database with psql; prints the rows unaligned, fields split by |. Notices (the
# procedures' row counts, which the stand-in's driver plays as results) are not shown.
q() {
    local family=$1
    shift
    (
        # shellcheck disable=SC1090
        source "$PELLUCID_STANDIN_DIR/$family/env.sh"
        PGOPTIONS="-c client_min_messages=warning" psql -X -q -At -v ON_ERROR_STOP=1 -c "$*" 2>&1
    )
}

# Runs statements through ODBC with the program's connection string (isql, batch mode).
odbc() {
    local family=$1
    shift
    (
        # shellcheck disable=SC1090
        source "$PELLUCID_STANDIN_DIR/$family/env.sh"
        printf '%s\n' "$@" | isql -b -x0x7c -v -k "$CONNECTION" 2>&1
    )
}

state() { echo "$PELLUCID_STANDIN_DIR/$1"; }
streams() {
    case $1 in
        4x) echo "$(state 4x)/server/Stream Files" ;;
        qrm) echo "$(state qrm)/Stream Files" ;;
    esac
}

is_wav() {
    # RIFF....WAVEfmt , PCM (1), mono (1), 8000 Hz
    [[ -f $1 ]] && [[ $(head -c 28 "$1" | od -An -tx1 | tr -d ' \n') =~ ^52494646........57415645666d74201000000001000100401f0000$ ]]
}

# ---------------------------------------------------------------------------------------

test_both_families_start_and_answer_odbc() {
    local out4x outqrm t0 t1
    t0=$(date +%s%N)
    "$STANDIN" start 4x --fresh >"$PELLUCID_STANDIN_DIR.4x.env" 2>"$PELLUCID_STANDIN_DIR.4x.log" &
    local p4x=$!
    "$STANDIN" start qrm --fresh >"$PELLUCID_STANDIN_DIR.qrm.env" 2>"$PELLUCID_STANDIN_DIR.qrm.log" &
    local pqrm=$!
    wait $p4x || fail "start 4x failed: $(cat "$PELLUCID_STANDIN_DIR.4x.log")"
    wait $pqrm || fail "start qrm failed: $(cat "$PELLUCID_STANDIN_DIR.qrm.log")"
    t1=$(date +%s%N)
    echo "  (both families started side by side in $(((t1 - t0) / 1000000)) ms)"

    # What start prints is what env prints, and it names all the variables.
    expect_eq "start 4x output = env 4x" "$(cat "$PELLUCID_STANDIN_DIR.4x.env")" "$("$STANDIN" env 4x 2>&1)"
    local var
    for var in ODBCSYSINI PGHOST PGPORT PGUSER PGDATABASE PELLUCID_HKLM; do
        expect_match "qrm exports $var" "$(cat "$PELLUCID_STANDIN_DIR.qrm.env")" "export $var="
    done
    expect_match "database name" "$(cat "$PELLUCID_STANDIN_DIR.qrm.env")" "export PGDATABASE=HalvoDb"

    out4x=$(odbc 4x "SELECT DisplayName FROM vw_Subscriber WHERE SubscriberObjectID='00000000-0000-0000-0000-000000000103'")
    expect_eq "4x over ODBC" "$out4x" "Zoë O'Brien"
    outqrm=$(odbc qrm "SELECT count(*) FROM vw_BroadcastMessage")
    expect_eq "qrm over ODBC" "$outqrm" "14"
    # A procedure call in ODBC syntax: its row counts are its results (isql shows no rows), the file is
    # allocated.
    expect_eq "qrm {call} over ODBC" "$(odbc qrm "{call csp_AllocateVoiceFile('DOMAIN\\user', 'Pellucid', 2)}")" ""
    expect_eq "qrm {call} allocated" \
        "$(q qrm "SELECT count(*) FROM VoiceFileAllocation WHERE AuditAlias = 'DOMAIN\\user' AND ReserveTime = 2")" 1
    # psqlODBC reads its options from the [{SQL Server}] section: citext reported as varchar(8000).
    expect_match "MaxVarcharSize in force" "$(grep -A1 '^\[{SQL Server}\]' "$(state qrm)/odbc/odbcinst.ini")" \
        'MaxVarcharSize=8000'
}

test_registry_files_and_folders() {
    local reg4x regqrm
    reg4x=$(tr -d '\r' <"$(state 4x)/hklm.reg")
    regqrm=$(tr -d '\r' <"$(state qrm)/hklm.reg")
    expect_eq "4x registry" "$reg4x" "REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Silver Crane]
\"Version Number\"=dword:00040000
\"Build Number\"=dword:00050123

[HKEY_LOCAL_MACHINE\\Software\\Silver Crane\\Pathkeeper\\1.0]
\"Root Path\"=\"$(state 4x)/server/\""
    expect_eq "qrm registry" "$regqrm" "REGEDIT4

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavin Systems\\Tavin Halvo]
\"MajorVersion\"=dword:00000001
\"MinorVersion\"=dword:00000001
\"BuildVersion\"=dword:0000001a
\"ReleaseVersion\"=dword:00000002
\"InstalledFolderPath\"=\"$(state qrm)/server\""
    [[ -d "$(state qrm)/server" ]] || fail "qrm install folder missing"
    expect_eq "qrm configured stream folder" \
        "$(q qrm "SELECT ValueString FROM vw_Configuration WHERE FullName = 'System.SystemSetup.DirectoryDatabase.StreamFileLocation'")" \
        "$(streams qrm)"
    expect_eq "4x has no configuration rows" "$(q 4x "SELECT count(*) FROM vw_Configuration")" "0"
}

# Which messages have their voice file: every one but the missing-on-purpose 208, and the
# qrm messages without a stream-file row (211, 212). 213's name leads out of the folder.
test_voice_files_of_the_small_profile() {
    local family rows row id name path have=()
    for family in 4x qrm; do
        have=()
        if [[ $family == 4x ]]; then
            rows=$(q 4x "SELECT right(BroadcastMessageObjectID::text, 3), StreamPath FROM vw_BroadcastMessage ORDER BY 1, 2")
        else
            rows=$(q qrm "SELECT right(m.ObjectID::text, 3), coalesce(f.FileName, '') FROM vw_BroadcastMessage m
                          LEFT JOIN vw_StreamFile f ON f.ObjectID = m.StreamFileObjectID ORDER BY 1, 2")
        fi
        while IFS='|' read -r id name; do
            path=$(streams $family)/$name
            if [[ -n $name ]] && is_wav "$path"; then have+=("$id"); fi
        done <<<"$rows"
        local expected="201 202 203 204 205 206 207 209 209 210 213"
        expect_eq "$family messages with a WAV file" "${have[*]}" "$expected"
    done
    is_wav "$(state 4x)/server/escape.wav" || fail "4x: the file outside the folder is missing"
    is_wav "$(state qrm)/escape.wav" || fail "qrm: the file outside the folder is missing"
}

# The documented case table, as the client's own queries see it: pending count (recipients
# not heard), number of owner rows in vw_Subscriber ('-' without owner).
test_small_profile_cases() {
    local pending4x pendingqrm
    q 4x "SELECT standin_reset()" >/dev/null
    q qrm "SELECT standin_reset()" >/dev/null
    pending4x=$(q 4x "SELECT string_agg(id || ':' || pending || ':' || owners, ' ' ORDER BY id) FROM (
        SELECT DISTINCT right(m.BroadcastMessageObjectID::text, 3) AS id,
               (SELECT count(*) FROM vw_BroadcastMessageRecipient WHERE Message = m.BroadcastMessageObjectID AND Listened = '0') AS pending,
               CASE WHEN m.Owner IS NULL THEN '-' ELSE (SELECT count(*) FROM vw_Subscriber WHERE SubscriberObjectID = m.Owner)::text END AS owners
        FROM vw_BroadcastMessage m) t")
    expect_eq "4x cases" "$pending4x" \
        "201:3:1 202:5:- 203:4:0 204:5:2 205:5:1 206:0:1 207:5:1 208:5:1 209:5:1 210:0:1 213:5:1"
    pendingqrm=$(q qrm "SELECT string_agg(id || ':' || pending || ':' || owners, ' ' ORDER BY id) FROM (
        SELECT DISTINCT right(m.ObjectID::text, 3) AS id,
               (SELECT count(*) FROM vw_BroadcastMessageRecipient WHERE BroadcastMessageObjectID = m.ObjectID AND Status = '0') AS pending,
               CASE WHEN m.SubscriberObjectID IS NULL THEN '-' ELSE (SELECT count(*) FROM vw_Subscriber WHERE ObjectID = m.SubscriberObjectID)::text END AS owners
        FROM vw_BroadcastMessage m) t")
    expect_eq "qrm cases" "$pendingqrm" \
        "201:4:1 202:6:- 203:5:0 204:6:2 205:6:1 206:0:1 207:6:1 208:6:1 209:6:1 210:0:1 211:6:1 212:6:1 213:6:1"
    # Dates: no start and no end (205), end only (207), created at midnight (206).
    expect_eq "4x dates" "$(q 4x "SELECT StartTime IS NULL, EndTime IS NULL FROM vw_BroadcastMessage
                                  WHERE BroadcastMessageObjectID IN ('00000000-0000-0000-0000-000000000205', '00000000-0000-0000-0000-000000000207') ORDER BY 1, 2")" \
        $'t|f\nt|t'
    expect_eq "qrm midnight" "$(q qrm "SELECT CreationDate FROM vw_BroadcastMessage WHERE ObjectID = '00000000-0000-0000-0000-000000000206'")" \
        "2024-06-01 00:00:00"
    # Subscriber search (the client's query): type 2 is not listed, duplicates collapse,
    # LIKE is case-insensitive and an apostrophe is an ordinary character.
    expect_eq "4x search all" "$(q 4x "SELECT string_agg(Alias, ' ' ORDER BY Alias) FROM (SELECT Alias, DisplayName, DTMFAccessID, FirstName, LastName, SubscriberObjectID
        FROM vw_Subscriber WHERE LastName LIKE '%' AND (SubscriberType = 1 OR SubscriberType = 3)
        GROUP BY Alias, DisplayName, DTMFAccessID, FirstName, LastName, SubscriberObjectID) t")" \
        "aarcher bbaker ccarter ebakerson zobrien"
    expect_eq "qrm search" "$(q qrm "SELECT string_agg(Alias, ' ' ORDER BY Alias) FROM vw_Subscriber WHERE LastName LIKE 'bak%'")" \
        "bbaker ebakerson"
    expect_eq "qrm search apostrophe" "$(q qrm "SELECT DisplayName FROM vw_Subscriber WHERE LastName LIKE 'O''BRIEN'")" "Zoë O'Brien"
}

# Comparisons as the server makes them, where the program's statements meet them: each case is a
# condition on the newer family's subscribers (aarcher bbaker ccarter ddunn ebakerson zobrien) and the
# aliases it keeps, or a statement and its answer.
test_texts_and_identifiers_compare_as_the_server_compares_them() {
    q qrm "SELECT standin_reset()" >/dev/null
    local where expected statement
    # "=" pads the shorter text with blanks and ignores case; LIKE reads sets and ranges in brackets,
    # takes a backslash as itself, and counts every blank of the pattern.
    local -a aliases=(
        "Alias = 'AARCHER   '"                  "aarcher"
        "Alias = ' aarcher'"                    ""
        "Alias <> 'bbaker  '"                   "aarcher ccarter ddunn ebakerson zobrien"
        "DisplayName = 'ZOË O''BRIEN'"          "zobrien"
        "DisplayName = 'Zoe O''Brien'"          ""
        "Alias IN ('DDUNN ', 'x')"              "ddunn"
        "Alias LIKE 'A%'"                       "aarcher"
        "Alias LIKE '[a-b]%'"                   "aarcher bbaker"
        "Alias LIKE '[ZE]%'"                    "ebakerson zobrien"
        "Alias LIKE '[^a-c]%'"                  "ddunn ebakerson zobrien"
        "Alias NOT LIKE '[a-d]%'"               "ebakerson zobrien"
        "Alias LIKE '_bak%'"                    "bbaker ebakerson"
        "Alias LIKE 'aarcher '"                 ""
        "Alias LIKE '%\\'"                      ""
        "Alias LIKE 'a[%'"                      ""
        "Alias LIKE '[c-a]%'"                   ""
        "DisplayName LIKE 'zo[ëe] o''brien'"    "zobrien"
        "ObjectID = '00000000-0000-0000-0000-000000000101'::varchar" "aarcher"
        "'{00000000-0000-0000-0000-000000000102}'::text = ObjectID"   "bbaker"
    )
    for ((i = 0; i < ${#aliases[@]}; i += 2)); do
        where=${aliases[i]}
        expected=${aliases[i + 1]}
        expect_eq "$where" "$(q qrm "SELECT string_agg(DISTINCT Alias, ' ' ORDER BY Alias) FROM vw_Subscriber WHERE $where")" "$expected"
    done
    local -a answers=(
        # A text keeps its blanks as stored; grouping ignores them, and case.
        "SELECT concat(Alias) || '|' FROM (VALUES ('x  '::tsql_text)) v(Alias)"                       "x  |"
        "SELECT count(DISTINCT t) FROM (VALUES ('x'::tsql_text), ('X  '), ('x y')) v(t)"             "2"
        # Sets and single characters match one character each; the pattern's other characters are themselves.
        "SELECT 'a[b]c'::tsql_text LIKE 'a[[]b]c', 'a.c'::tsql_text LIKE 'a_c', 'abc'::tsql_text LIKE 'a.c'" "t|t|f"
        "SELECT '(a+b)*'::tsql_text LIKE '(a+b)*', 'a^b\$'::tsql_text LIKE 'a^b\$', 'x|y'::tsql_text LIKE 'x'" "t|t|f"
        # A null text is like nothing, and unlike nothing.
        "SELECT (NULL::tsql_text LIKE '%') IS NULL, (NULL::tsql_text NOT LIKE '%') IS NULL"           "t|t"
        # An identifier and its text, in either case, with or without braces.
        "SELECT id = upper('0b5e1e8e-aaaa-4a4a-9999-00000000abcd'), '{0B5E1E8E-AAAA-4A4A-9999-00000000ABCD}'::varchar = id,
                id <> '0b5e1e8e-aaaa-4a4a-9999-00000000abcd'::text FROM (VALUES ('0b5e1e8e-aaaa-4a4a-9999-00000000abcd'::uuid)) v(id)" "t|t|f"
        # The heard flag compared with '0', as the list counts the recipients who have not heard a message.
        "SELECT count(*) FROM vw_BroadcastMessageRecipient WHERE Status = '0' AND BroadcastMessageObjectID = '00000000-0000-0000-0000-000000000201'" "4"
    )
    for ((i = 0; i < ${#answers[@]}; i += 2)); do
        statement=${answers[i]}
        expected=${answers[i + 1]}
        expect_eq "$statement" "$(q qrm "$statement")" "$expected"
    done
    expect_match "a text that is no identifier" "$(q qrm "SELECT count(*) FROM vw_Subscriber WHERE ObjectID = 'nope'::text")" \
        "invalid input syntax for type uuid"
    # A unique name is unique whatever its case and trailing blanks.
    expect_match "unique ignoring case and blanks" \
        "$(q qrm "INSERT INTO VoiceFileAllocation (FileName) VALUES ('Same.wav'), ('same.WAV  ')")" "duplicate key"
    # Through ODBC, with the program's connection string, and in the older family's procedure's look-up.
    expect_match "= through ODBC" "$(odbc qrm "SELECT Alias FROM vw_Subscriber WHERE Alias = 'BBAKER  '")" "bbaker"
    expect_eq "4x configuration look-up" "$(q 4x "INSERT INTO Configuration (FullName, ValueString) VALUES ('Some Name', 'v');
        SELECT ValueString FROM vw_Configuration WHERE FullName = 'some name  '")" "v"
    q 4x "SELECT standin_reset()" >/dev/null
}

test_4x_create_procedure() {
    q 4x "SELECT standin_reset()" >/dev/null
    local out
    # Only the required parameters: start now, no end, priority 5, five recipients.
    out=$(q 4x "SELECT csp_BroadcastMessageCreate('PLD Added', 'BM_1_a.wav', 'BM_1_a.wav', '00000000-0000-0000-0000-000000000101');
                SELECT Description, Owner, StreamPath, abs(extract(epoch FROM StartTime - localtimestamp)) < 60,
                       abs(extract(epoch FROM CreationTime - localtimestamp)) < 60, EndTime IS NULL, Priority,
                       (SELECT count(*) FROM vw_BroadcastMessageRecipient r WHERE r.Message = m.BroadcastMessageObjectID AND Listened = 0)
                FROM BroadcastMessage m WHERE MessageID = 'BM_1_a.wav'")
    expect_eq "4x create, defaults" "$out" $'\nPLD Added|00000000-0000-0000-0000-000000000101|BM_1_a.wav|t|t|t|5|5'
    # Named parameters: an end date alone leaves the start and the priority at their defaults.
    out=$(q 4x "SELECT csp_BroadcastMessageCreate(\"@MessageName\" => 'PLD Added', \"@MessageID\" => 'BM_1_b.wav', \"@StreamPath\" => 'BM_1_b.wav',
                       \"@Owner\" => '00000000-0000-0000-0000-000000000104', \"@EndTime\" => '2030-01-02 03:04:05');
                SELECT StartTime IS NOT NULL, EndTime, Priority FROM BroadcastMessage WHERE MessageID = 'BM_1_b.wav'")
    expect_eq "4x create, end date only" "$out" $'\nt|2030-01-02 03:04:05|5'
    expect_match "4x unknown owner" "$(q 4x "SELECT csp_BroadcastMessageCreate('x', 'BM_1_c.wav', 'BM_1_c.wav', '00000000-0000-0000-0000-000000000199')")" \
        'ERROR: .*owner 00000000-0000-0000-0000-000000000199 is not a subscriber'
    expect_match "4x no owner" "$(q 4x "SELECT csp_BroadcastMessageCreate('x', 'BM_1_c.wav', 'BM_1_c.wav', NULL)")" \
        "ERROR: .*expects parameter '@Owner'"
    expect_match "4x malformed owner" "$(q 4x "SELECT csp_BroadcastMessageCreate('x', 'BM_1_c.wav', 'BM_1_c.wav', 'nonsense')")" \
        'ERROR: +invalid input syntax for type uuid'
    expect_eq "4x failed calls leave nothing" "$(q 4x "SELECT count(*) FROM BroadcastMessage WHERE MessageID = 'BM_1_c.wav'")" "0"
}

test_qrm_procedures() {
    q qrm "SELECT standin_reset()" >/dev/null
    local first second out id
    first=$(q qrm "SELECT \"@FileName\" FROM csp_AllocateVoiceFile('DOM\\me', 'Pellucid', 2)")
    second=$(q qrm "SELECT \"@FileName\" FROM csp_AllocateVoiceFile('DOM\\me', 'Pellucid')")
    expect_match "allocated name" "$first" '^[0-9a-f]{32}\.wav$'
    [[ $first != "$second" ]] || fail "two allocations gave the same name"

    out=$(q qrm "SELECT csp_BroadcastMessageCreate(\"@AuditAlias\" => 'DOM\\me', \"@AuditComponent\" => 'Pellucid',
                       \"@StreamFile\" => '$first', \"@SubscriberObjectID\" => '00000000-0000-0000-0000-000000000103',
                       \"@EndDate\" => '2030-01-02 03:04:05');
                SELECT f.FileName, m.SubscriberObjectID, m.StartDate IS NOT NULL, m.EndDate, m.Priority,
                       (SELECT count(*) FROM vw_BroadcastMessageRecipient r WHERE r.BroadcastMessageObjectID = m.ObjectID AND Status = 0)
                FROM BroadcastMessage m JOIN vw_StreamFile f ON f.ObjectID = m.StreamFileObjectID WHERE f.FileName = '$first'")
    expect_eq "qrm create" "$out" $'\n'"$first|00000000-0000-0000-0000-000000000103|t|2030-01-02 03:04:05|5|6"

    local -a refusals=(
        "'$first'|00000000-0000-0000-0000-000000000101|already belongs to message"
        "'never-allocated.wav'|00000000-0000-0000-0000-000000000101|was not allocated by csp_AllocateVoiceFile"
        "'$second'|00000000-0000-0000-0000-000000000199|subscriber 00000000-0000-0000-0000-000000000199 does not exist"
        "'                                        '|00000000-0000-0000-0000-000000000101|expects parameter '@StreamFile'"
    )
    local refusal file owner message
    for refusal in "${refusals[@]}"; do
        IFS='|' read -r file owner message <<<"$refusal"
        expect_match "qrm create refuses $file for $owner" \
            "$(q qrm "SELECT csp_BroadcastMessageCreate('DOM\\me', 'Pellucid', $file, '$owner')")" "ERROR: .*$message"
    done
    expect_match "qrm create without audit alias" \
        "$(q qrm "SELECT csp_BroadcastMessageCreate(NULL, 'Pellucid', '$second', '00000000-0000-0000-0000-000000000101')")" \
        "ERROR: .*expects parameter '@AuditAlias'"

    # Deleting removes the rows of both twins and their stream files, never a WAV file.
    id=00000000-0000-0000-0000-000000000209
    q qrm "SELECT csp_BroadcastMessageDelete('DOM\\me', 'Pellucid', '$id')" >/dev/null
    expect_eq "qrm delete" "$(q qrm "SELECT (SELECT count(*) FROM vw_BroadcastMessage WHERE ObjectID = '$id'),
        (SELECT count(*) FROM vw_BroadcastMessageRecipient WHERE BroadcastMessageObjectID = '$id'),
        (SELECT count(*) FROM vw_StreamFile WHERE FileName LIKE 'sample-209%')")" "0|0|0"
    is_wav "$(streams qrm)/sample-209a.wav" || fail "qrm delete removed a WAV file"
    expect_match "qrm delete unknown" "$(q qrm "SELECT csp_BroadcastMessageDelete('DOM\\me', 'Pellucid', '$id')")" \
        'ERROR: .*broadcast message 00000000-0000-0000-0000-000000000209 does not exist'
    expect_match "qrm delete malformed" "$(q qrm "SELECT csp_BroadcastMessageDelete('DOM\\me', 'Pellucid', 'x')")" \
        'ERROR: +invalid input syntax for type uuid'

    # The audit trail holds the successful calls only.
    expect_eq "qrm audit" "$(q qrm "SELECT string_agg(ProcedureName || '/' || AuditAlias || '/' || AuditComponent, ' ' ORDER BY AuditID) FROM AuditLog")" \
        'csp_AllocateVoiceFile/DOM\me/Pellucid csp_AllocateVoiceFile/DOM\me/Pellucid csp_BroadcastMessageCreate/DOM\me/Pellucid csp_BroadcastMessageDelete/DOM\me/Pellucid'
}

test_procedure_parameters_as_odbc_lists_them() {
    expect_eq "4x parameters" "$(q 4x "SELECT array_to_string(proargnames, ',') || ' ' || pronargdefaults FROM pg_proc WHERE proname = 'csp_broadcastmessagecreate'")" \
        '@MessageName,@MessageID,@StreamPath,@Owner,@StartTime,@Priority,@EndTime 3'
    expect_eq "qrm parameters" "$(q qrm "SELECT string_agg(proname || '(' || array_to_string(proargnames, ',') || ')' || coalesce(array_to_string(proargmodes, ''), ''), ' ' ORDER BY proname)
        FROM pg_proc WHERE proname LIKE 'csp\_%'")" \
        'csp_allocatevoicefile(@AuditAlias,@AuditComponent,@ReserveTime,@FileName)iiib csp_broadcastmessagecreate(@AuditAlias,@AuditComponent,@StreamFile,@SubscriberObjectID,@StartDate,@Priority,@EndDate) csp_broadcastmessagedelete(@AuditAlias,@AuditComponent,@ObjectID)'
}

test_reset_puts_data_and_files_back() {
    local s
    s=$(streams qrm)
    q qrm "DELETE FROM BroadcastMessage; UPDATE Configuration SET ValueString = NULL;
           INSERT INTO Subscriber (ObjectID, Alias) VALUES (gen_random_uuid(), 'intruder')" >/dev/null
    rm -f "$s/sample-201.wav" "$(state qrm)/escape.wav"
    echo stray >"$s/stray.wav"
    local t0 t1
    t0=$(date +%s%N)
    "$STANDIN" reset qrm 2>/dev/null || fail "reset qrm failed"
    t1=$(date +%s%N)
    echo "  (reset qrm took $(((t1 - t0) / 1000000)) ms)"
    expect_eq "qrm rows after reset" "$(q qrm "SELECT (SELECT count(*) FROM BroadcastMessage), (SELECT count(*) FROM Subscriber),
        (SELECT min(RowID) FROM Subscriber), (SELECT ValueString FROM vw_Configuration)")" "14|7|1|$s"
    is_wav "$s/sample-201.wav" || fail "reset did not restore a WAV file"
    is_wav "$(state qrm)/escape.wav" || fail "reset did not restore the file outside the folder"
    [[ ! -e $s/stray.wav ]] || fail "reset left a stray file"

    # The SQL function alone puts the rows back, over ODBC too.
    q 4x "DELETE FROM BroadcastMessageRecipient" >/dev/null
    odbc 4x "SELECT standin_reset()" >/dev/null
    expect_eq "4x recipients after standin_reset()" "$(q 4x "SELECT count(*) FROM BroadcastMessageRecipient")" "50"
}

test_start_stop_are_repeatable() {
    q qrm "INSERT INTO Configuration (FullName, ValueString) VALUES ('kept', 'yes')" >/dev/null
    "$STANDIN" start qrm >/dev/null 2>&1 || fail "second start failed"
    expect_eq "a second start keeps the data" "$(q qrm "SELECT ValueString FROM vw_Configuration WHERE FullName = 'kept'")" "yes"
    "$STANDIN" stop qrm 2>/dev/null || fail "stop failed"
    "$STANDIN" stop qrm 2>/dev/null || fail "a second stop failed"
    "$STANDIN" env qrm >/dev/null 2>&1 && fail "env of a stopped cluster succeeded"
    "$STANDIN" reset qrm >/dev/null 2>&1 && fail "reset of a stopped cluster succeeded"
    "$STANDIN" start qrm >/dev/null 2>&1 || fail "start after stop failed"
    expect_eq "a restart keeps the data" "$(q qrm "SELECT ValueString FROM vw_Configuration WHERE FullName = 'kept'")" "yes"
    "$STANDIN" start qrm --fresh >/dev/null 2>&1 || fail "start --fresh failed"
    expect_eq "--fresh reloads" "$(q qrm "SELECT count(*) FROM vw_Configuration WHERE FullName = 'kept'")" "0"

    # A server whose socket was removed behind its back is restarted.
    rm -f "$(state qrm)/cluster/sock/.s.PGSQL.54302"
    "$STANDIN" start qrm >/dev/null 2>&1 || fail "start without socket failed"
    expect_eq "socket back" "$(q qrm "SELECT 1")" "1"
}

test_large_profile_generator() {
    STANDIN_SUBSCRIBERS=40 STANDIN_MESSAGES=6 STANDIN_HEARD=0.5 "$STANDIN" start 4x large >/dev/null 2>&1 ||
        fail "start 4x large failed"
    # Types: every 50th is 2 (none of 40), every 10th 3: all 40 receive broadcasts.
    local out
    out=$(q 4x "SELECT (SELECT count(*) FROM vw_Subscriber), (SELECT count(DISTINCT BroadcastMessageObjectID) FROM vw_BroadcastMessage),
                (SELECT count(*) FROM vw_BroadcastMessageRecipient), (SELECT count(*) FROM vw_BroadcastMessageRecipient WHERE Listened = 1) BETWEEN 60 AND 180,
                (SELECT count(*) FROM vw_BroadcastMessage WHERE Owner IS NULL)")
    expect_eq "4x large counts" "$out" "40|6|240|t|0"
    expect_eq "4x large is repeatable" "$(q 4x "SELECT count(*) FROM vw_BroadcastMessageRecipient WHERE Listened = 1")" \
        "$(q 4x "SELECT standin_generate(40, 6, 0.5); SELECT count(*) FROM vw_BroadcastMessageRecipient WHERE Listened = 1" | tail -n1)"
    [[ -z $(ls -A "$(streams 4x)") ]] || fail "the large profile has voice files"
    "$STANDIN" start 4x small >/dev/null 2>&1 || fail "back to small failed"
    expect_eq "4x small again" "$(q 4x "SELECT count(*) FROM vw_BroadcastMessage")" "12"
    is_wav "$(streams 4x)/BM_1709284530_welcome.wav" || fail "small profile files not back"
}

# ---------------------------------------------------------------------------------------

all_tests=(
    test_both_families_start_and_answer_odbc
    test_registry_files_and_folders
    test_voice_files_of_the_small_profile
    test_small_profile_cases
    test_texts_and_identifiers_compare_as_the_server_compares_them
    test_4x_create_procedure
    test_qrm_procedures
    test_procedure_parameters_as_odbc_lists_them
    test_reset_puts_data_and_files_back
    test_start_stop_are_repeatable
    test_large_profile_generator
)
selected=("$@")
((${#selected[@]})) || selected=("${all_tests[@]}")

command -v isql >/dev/null || { echo "isql not found (install unixodbc)"; exit 1; }
trap '"$STANDIN" stop all >/dev/null 2>&1' EXIT

for t in "${selected[@]}"; do
    problems=()
    "$t"
    if ((${#problems[@]} == 0)); then
        echo "ok - $t"
        passed=$((passed + 1))
    else
        echo "not ok - $t"
        printf '    %s\n' "${problems[@]}"
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
((failed == 0))
