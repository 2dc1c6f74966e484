#!/usr/bin/env bash
# Configures (first time only) and builds the Windows build with mingw-w64: Pellucid.exe (src/), the core's
# tests and the Win32 front end's window tests (tests/):
#   scripts/build-windows.sh [BUILD_FOLDER]      (default: build-win in the source tree)
# The build's messages go to stderr; stdout gets one line, the path of pellucid_core_tests.exe, for
#   cmake -DPELLUCID_WINDOWS_TESTS=<that path> ... of the Linux build, whose ctest then runs it under Wine.
# pellucid_win32_tests.exe lies beside it, for -DPELLUCID_WINDOWS_UI_TESTS=<its path>.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-win}
jobs=${PELLUCID_JOBS:-2}

if [[ ! -f $build/build.ninja ]]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 "${launcher[@]}" >&2
fi
ninja -C "$build" -j "$jobs" pellucid_core_tests pellucid_win32_tests Pellucid >&2
echo "$(realpath "$build")/tests/pellucid_core_tests.exe"
