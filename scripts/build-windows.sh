#!/usr/bin/env bash
# Configures (first time only) and builds the Windows build of the core and its tests with mingw-w64:
#   scripts/build-windows.sh [BUILD_FOLDER]      (default: build-win in the source tree)
# The build's messages go to stderr; stdout gets one line, the path of pellucid_core_tests.exe, for
#   cmake -DPELLUCID_WINDOWS_TESTS=<that path> ... of the Linux build, whose ctest then runs it under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-win}
jobs=${PELLUCID_JOBS:-2}

if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >&2
fi
ninja -C "$build" -j "$jobs" pellucid_core_tests >&2
echo "$(realpath "$build")/tests/pellucid_core_tests.exe"
