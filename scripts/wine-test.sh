#!/usr/bin/env bash
# Runs a Windows test program under Wine, headless, in a private Wine prefix:
#   scripts/wine-test.sh PROGRAM.exe [ARGUMENT...]
# Before each run the prefix's registry is put back as it was when the prefix was made, and the registry
# cases of tests/data/registry/*.reg (and the registry file named by PELLUCID_HKLM, if any: the stand-in
# server's) are imported into it. The program's exit status is the script's; its CR LF line ends become LF.
# A run that fails otherwise than by a failed test says why: the step that failed with its output (the
# steps' output goes to PREFIX.log), or how the program ended.
# Environment:
#   PELLUCID_WINE_PREFIX   the prefix; default: wine-prefix beside the program (made on first use, ~15 s)
#   PELLUCID_WINE_TIMEOUT  seconds the program may run; default 900
#   ODBCSYSINI, PGHOST, PGPORT, ...  pass through: Wine's odbc32 uses the host's unixODBC drivers.
set -Eeuo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 PROGRAM.exe [ARGUMENT...]" >&2
    exit 2
fi
program=$(realpath "$1")
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$here/../tests/data/registry
prefix=${PELLUCID_WINE_PREFIX:-$(dirname "$program")/wine-prefix}
limit=${PELLUCID_WINE_TIMEOUT:-900}

# Wine's own messages off, but for a program or DLL that cannot be loaded or started and an unhandled
# exception: without them such a program ends with no output at all.
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all,err+module,err+process,err+seh
# No start-menu entries, no offer to fetch .NET or a browser engine while making the prefix, and no debugger
# on a crash (it would wait there until the time limit): a crashed program simply ends.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
# Headless: no window may reach a desktop, whatever the caller's session has.
unset DISPLAY WAYLAND_DISPLAY
# Wine reports $USER as the logged-on user; without it, it falls back on the account's name.
export USER=${USER:-$(id -un)}

# One run at a time per prefix: runs share its wineserver and its registry.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
if ! flock -w "$((limit + 120))" 9; then
    echo "wine-test.sh: $prefix stayed locked by another run for $((limit + 120)) s" >&2
    exit 1
fi

# What the steps before the program print, with the time of each step: shown when a step fails or the
# program ends otherwise than by passing or failing its tests.
log=$prefix.log
[[ -f $log ]] && mv -f "$log" "$prefix.previous.log"
: >"$log"
note() { echo "$(date +%T.%N | cut -c1-12) $*" >>"$log"; }
show_log() {
    echo "wine-test.sh: the end of the previous run in this prefix ($prefix.previous.log):" >&2
    tail -n 4 "$prefix.previous.log" 2>/dev/null | sed 's/^/    /' >&2
    echo "wine-test.sh: the steps of this run ($log):" >&2
    sed 's/^/    /' "$log" >&2
}
# The Wine processes of this prefix (pid, name and state), on one line.
prefix_processes() {
    local pid
    for pid in $(pgrep -f -d ' ' 'wine|\.exe'); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix"; then
            printf '%s%s ' "$pid" "$(cut -d' ' -f2-3 2>/dev/null <"/proc/$pid/stat")"
        fi
    done
    echo
}
note "alive at start: $(prefix_processes)"
trap 'status=$?; echo "wine-test.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $status" >&2; show_log' ERR

server_started=
# Ends the server and, through it, every Wine process of the prefix. (Not with SIGKILL: the server could
# not end its processes then, and they would keep the test's output open.)
stop_server() {
    if [[ -n $server_started ]]; then
        note "wineserver -k"
        timeout 30 wineserver -k >>"$log" 2>&1 || note "wineserver -k: status $?"
        note "wineserver -k returned; alive: $(prefix_processes)"
        server_started=
    fi
}
trap stop_server EXIT
trap 'echo "wine-test.sh: interrupted" >&2; exit 130' INT
trap 'echo "wine-test.sh: stopped by SIGTERM (a time limit of the caller?)" >&2; exit 143' TERM

# Runs a command in the background and waits for it, so that a signal to this script (ctest's timeout, say)
# is handled at once rather than when the command ends. The lock stays with this script alone; the command's
# output goes to the log.
run() {
    note "$*"
    "$@" 9>&- </dev/null >>"$log" 2>&1 &
    wait $!
}

# A persistent server before anything else: later Wine programs start in 0.1 s instead of 3 s.
# Its output, and that of the services the first program starts, goes to the log, so that nothing but the
# test program holds the caller's output open.
# A server of this prefix that is still there (the lock says it is no run's) is stopped first: `wineserver -p`
# fails with status 2 while another server holds the prefix. A Wine program started while no server runs
# starts one of its own, which outlives it by seconds.
start_server() {
    local status attempt
    for attempt in 1 2 3; do
        note "wineserver -p"
        status=0
        wineserver -p 9>&- </dev/null >>"$log" 2>&1 || status=$?
        if [[ $status -eq 0 ]]; then
            server_started=yes
            return
        fi
        note "wineserver -p: status $status; alive: $(prefix_processes)"
        [[ $status -eq 2 && $attempt -lt 3 ]] || break
        note "wineserver -k (a server of this prefix is still there)"
        timeout 30 wineserver -k 9>&- </dev/null >>"$log" 2>&1 || note "wineserver -k: status $?"
    done
    echo "wine-test.sh: wineserver -p failed with status $status" >&2
    show_log
    exit "$status"
}

dos_path() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }

# The prefix is made once per Wine version; its registry as made is kept in pellucid-clean/.
clean=$prefix/pellucid-clean
marker=$prefix/.made-by-wine-test
# What the prefix is made of: a prefix made by another Wine or by an older recipe is made again.
recipe="$(wine --version 2>/dev/null); windows headless"
if [[ ! -f $clean/system.reg || "$(cat "$clean/wine-version" 2>/dev/null)" != "$recipe" ]]; then
    if [[ -d $prefix && -n "$(ls -A "$prefix")" && ! -f $marker ]]; then
        echo "$prefix is not a prefix this script made; choose another PELLUCID_WINE_PREFIX" >&2
        exit 2
    fi
    rm -rf "$prefix"
    mkdir -p "$prefix"
    touch "$marker"
    start_server
    run timeout 300 wine wineboot -u
    # Windows without any X server (the null graphics driver), and without the 2 s wait for a window
    # manager that every closing dialog has when Wine leaves the frames to one.
    cat >"$prefix/headless.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="null"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"
REG
    run timeout 120 wine regedit /S "$(dos_path "$prefix/headless.reg")"
    stop_server  # writes the registry to disk
    mkdir -p "$clean"
    cp "$prefix/system.reg" "$prefix/user.reg" "$prefix/userdef.reg" "$clean/"
    echo "$recipe" >"$clean/wine-version"
fi
cp "$clean/system.reg" "$clean/user.reg" "$clean/userdef.reg" "$prefix/"

start_server
imports=()
for file in "$fixtures"/*.reg ${PELLUCID_HKLM:+"$PELLUCID_HKLM"}; do
    [[ -f $file ]] && imports+=("$(dos_path "$file")")
done
if [[ ${#imports[@]} -gt 0 ]]; then
    run timeout 120 wine regedit /S "${imports[@]}"
fi

# The program's output goes to the caller as it comes.
# shellcheck disable=SC2317  # run in the background below
run_program() {
    trap - ERR  # its status is told below
    timeout --kill-after=10 "$limit" wine "$program" "$@" 2>&1 | sed -u 's/\r$//'
}
note "$(basename "$program") $*"
status=0
run_program "$@" 9>&- </dev/null &
wait $! || status=$?
note "$(basename "$program"): status $status"
# 0: the tests passed; 1: a test failed, and the program said which. Anything else ended it early.
if [[ $status -ne 0 && $status -ne 1 ]]; then
    name=$(basename "$program")
    case $status in
        124) echo "wine-test.sh: $name did not end within $limit s" >&2 ;;
        3) echo "wine-test.sh: $name ended with status 3 (abort)" >&2 ;;
        5) echo "wine-test.sh: $name ended with status 5 (an access violation: exception 0xC0000005)" >&2 ;;
        *) if [[ $status -gt 128 ]]; then
               echo "wine-test.sh: $name ended by signal $((status - 128)) (status $status)" >&2
           else
               echo "wine-test.sh: $name ended early with status $status" >&2
           fi ;;
    esac
    show_log
fi
exit "$status"
