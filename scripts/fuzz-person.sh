#!/usr/bin/env bash
# Runs the person fuzzer longer than the test command does, for a quiet machine: random sequences of what a
# person does on every window, on both families' stand-ins, on the Qt front end (offscreen, sanitized build)
# and on the Win32 front end (under Wine), one after the other at low priority.
#   scripts/fuzz-person.sh [SECONDS [START]]
# SECONDS: per family and front end (default 600); START: the first start number (default: from the clock).
# Needs the builds that scripts/test.sh makes (build/, build-win/). A finding prints its start number and the
# shortest sequence that still fails, as a test to paste into the suite; the script then exits non-zero.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
seconds=${1:-600}
start=${2:-$(($(date +%s) % 1000000))}
ui_tests=$repo/build/tests/pellucid_ui_tests
win_tests=$repo/build-win/tests/pellucid_win32_tests.exe
[[ -x $ui_tests ]] || { echo "no $ui_tests: run scripts/test.sh first" >&2; exit 2; }

# Stand-ins of their own, so that the test command's are left alone.
export PELLUCID_STANDIN_DIR=$repo/build/standin-person-fuzz
export PELLUCID_PERSON_FUZZ_SECONDS=$seconds PELLUCID_PERSON_FUZZ_START=$start
export QT_QPA_PLATFORM=offscreen PELLUCID_SANITIZED=1
export LSAN_OPTIONS=suppressions=$repo/tests/sanitizers/lsan.supp:print_suppressions=0
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export PELLUCID_WINE_PREFIX=$repo/build/wine-prefix-person-fuzz PELLUCID_WINE_TIMEOUT=$((seconds + 900))
status=0
for family in 4x qrm; do
  "$repo/server/standin" start "$family" >/dev/null
  echo "== Qt, $family: $seconds s from start number $start"
  nice -n 10 "$repo/tests/with-standin.sh" "$family" "$ui_tests" \
    --gtest_filter=QtPersonFuzz.RandomActionsKeepThePromises || status=1
  if [[ -f $win_tests ]]; then
    echo "== Win32, $family: $seconds s from start number $start"
    nice -n 10 "$repo/tests/with-standin.sh" "$family" "$repo/scripts/wine-test.sh" "$win_tests" \
      --gtest_filter=Win32PersonFuzz.RandomActionsKeepThePromises || status=1
  fi
  "$repo/server/standin" stop "$family" >/dev/null
done
exit $status
