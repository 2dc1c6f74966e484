#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build, and the Windows build under Wine, each against
# the stand-in server of both families; then the sanitizer runs (scripts/sanitize.sh) and the fuzz targets
# (scripts/fuzz.sh). Prints ctest's summaries; exits non-zero on any failure.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"

bash scripts/setup.sh
bash scripts/check-includes.sh
bash scripts/check-format.sh

windows_tests=""
windows_ui_tests=""
if [[ "${PELLUCID_SKIP_WINDOWS:-0}" != 1 ]]; then
  bash scripts/build-windows.sh
  windows_tests="$repo/build-win/tests/pellucid_core_tests.exe"
  windows_ui_tests="$repo/build-win/tests/pellucid_win32_tests.exe"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLUCID_WINDOWS_TESTS="$windows_tests" \
  -DPELLUCID_WINDOWS_UI_TESTS="$windows_ui_tests" >/dev/null
cmake --build build

# What every run says is gathered, so that one line at the end counts them all.
said=$(mktemp)
trap 'rm -f "$said"' EXIT
(cd build && ctest --output-on-failure --timeout 900 -j2) | tee -a "$said"

# The core and window tests once more, built with the sanitizers; then each fuzz target for a bounded time.
bash scripts/sanitize.sh | tee -a "$said"
bash scripts/fuzz.sh | tee -a "$said"

passed=0
while read -r count; do passed=$((passed + count)); done < <(
  sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$said"
  grep -c '^fuzz: .*: no finding' "$said")
echo "all: $passed passed, 0 failed"
