#!/usr/bin/env bash
# Runs the core tests and the Qt window tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), through ctest, once against the stand-in server of each family. Any finding fails the run;
# suppressions (tests/sanitizers/) cover third-party libraries only.
# Arguments go to cmake (e.g. -DPELLUCID_BUILD_UI=OFF: the core tests only).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"

build=build-asan
flags="-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DPELLUCID_BUILD_BENCH=OFF "$@" >/dev/null

targets=(pellucid_core_tests)
runs='^linux_core_'
if grep -q '^PELLUCID_BUILD_UI:BOOL=ON' "$build/CMakeCache.txt"; then
  targets+=(pellucid_ui_tests)
  runs='^linux_(core|ui)_'
fi
cmake --build "$build" --target "${targets[@]}"

supp=$repo/tests/sanitizers
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:halt_on_error=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# The runs' own stand-in state folder is build-asan/standin (set by the ctest entries).
ctest --output-on-failure --timeout 900 -j2 -R "$runs"
