#!/usr/bin/env bash
# Builds Pellucid and opens it on the stand-in server: scripts/demo.sh [qrm|4x] (default: the newer family).
# The stand-in runs while Pellucid is open and is stopped when it ends.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"
family=${1:-qrm}
case $family in 4x | qrm) ;; *) echo "usage: scripts/demo.sh [qrm|4x]" >&2; exit 2 ;; esac

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
  echo "demo: no display here. Run it under a virtual X server instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1280x800x24' bash scripts/demo.sh $family" >&2
  exit 1
fi

bash scripts/setup.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLUCID_BUILD_TESTS=OFF >/dev/null
# The stand-in's own "SQL Server" driver lies in the same build (build-demo/server/driver).
cmake --build build-demo --target Pellucid pellucid_standin_driver

export PELLUCID_STANDIN_DIR="$repo/build-demo/standin"
trap 'server/standin stop "$family" >/dev/null 2>&1 || true' EXIT
eval "$(server/standin start "$family")"
./build-demo/src/Pellucid
