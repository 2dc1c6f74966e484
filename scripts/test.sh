#!/usr/bin/env bash
# Builds everything and runs every test; prints ctest's summary and exits non-zero on any failure.
#  - the Windows build (build-win/, mingw-w64): Pellucid.exe, the core's tests and the Win32 window tests;
#  - one Linux build (build/, clang, unoptimised, with AddressSanitizer and UndefinedBehaviorSanitizer): the
#    program, the core's tests, the Qt window tests, the benchmarks and the fuzz targets;
#  - through ctest, four at a time: the core and window tests of both front ends against the stand-in server of
#    each family (Linux sanitized, Windows under Wine), each fuzz target for a bounded time, the benchmark once
#    on each family's small profile, and the stand-in's own checks.
# PELLUCID_SKIP_WINDOWS=1 leaves the Windows build out. Compiles go through ccache when it is installed.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"

bash scripts/setup.sh
bash scripts/check-includes.sh
bash scripts/check-format.sh

launcher=()
if command -v ccache >/dev/null; then
  # Clones in other folders share the cache: paths below the repository count as relative. The test
  # programs' precompiled headers hold the paths they were made from, so that their files match only the same
  # clone's; without them a build on an empty cache (a new machine: CI's) took about a sixth longer.
  export CCACHE_BASEDIR=$repo CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,pch_defines,time_macros
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The Windows build runs beside the Linux one: each alone leaves the machine idle while it configures and
# while it links its last programs. Its messages go to build-win.log, shown if it fails.
windows_tests=""
windows_ui_tests=""
windows_build=""
if [[ "${PELLUCID_SKIP_WINDOWS:-0}" != 1 ]]; then
  mkdir -p build-win
  bash scripts/build-windows.sh >/dev/null 2>build-win/build.log &
  windows_build=$!
  windows_tests="$repo/build-win/tests/pellucid_core_tests.exe"
  windows_ui_tests="$repo/build-win/tests/pellucid_win32_tests.exe"
fi

# Unity builds: compiling the same headers again for every file was most of the time.
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= -DPELLUCID_SANITIZE=ON \
  -DPELLUCID_FUZZ=ON -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 "${launcher[@]}" \
  -DPELLUCID_WINDOWS_TESTS="$windows_tests" \
  -DPELLUCID_WINDOWS_UI_TESTS="$windows_ui_tests" >/dev/null
cmake --build build --target all benchmarks
if [[ -n $windows_build ]] && ! wait "$windows_build"; then
  tail -n 60 build-win/build.log >&2
  echo "the Windows build failed (build-win/build.log)" >&2
  exit 1
fi

cd build
# Four at a time on two cores: the stall and Wine tests spend much of their time waiting; two at a time left
# a core idle for about a quarter of the run.
ctest --output-on-failure --timeout 900 -j4 | tee ctest.log
passed=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' ctest.log)
echo "all: ${passed:-0} passed, 0 failed"
