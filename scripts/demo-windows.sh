#!/usr/bin/env bash
# Builds the Windows Pellucid.exe and runs it under Wine on the stand-in server:
#   scripts/demo-windows.sh [qrm|4x]      (default: the newer family)
# The stand-in's registry keys go into a Wine prefix of the demo's own (build-demo-win/wine-prefix); Wine's
# ODBC reaches the stand-in through the host's drivers. The stand-in and Wine stop when Pellucid ends.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"
family=${1:-qrm}
case $family in 4x | qrm) ;; *) echo "usage: scripts/demo-windows.sh [qrm|4x]" >&2; exit 2 ;; esac

if [[ -z "${DISPLAY:-}" ]]; then
  echo "demo-windows: no display here. Run it under a virtual X server instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1280x800x24' bash scripts/demo-windows.sh $family" >&2
  exit 1
fi

bash scripts/setup.sh
build=$repo/build-demo-win
if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DPELLUCID_BUILD_TESTS=OFF >/dev/null
fi
ninja -C "$build" -j "${PELLUCID_JOBS:-2}" Pellucid
# Wine's odbc32 reaches the host's unixODBC, and so the stand-in's own "SQL Server" driver, a host library:
# built on its own beside the Windows build (build-demo-win/server/driver, where the stand-in looks).
if [[ ! -f $build/server/driver/build.ninja ]]; then
  cmake -S server/driver -B "$build/server/driver" -G Ninja >/dev/null
fi
ninja -C "$build/server/driver" -j "${PELLUCID_JOBS:-2}" pellucid_standin_driver >/dev/null

export WINEPREFIX=$build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No start-menu entries, and no offer to fetch .NET or a browser engine while making the prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export PELLUCID_STANDIN_DIR=$build/standin
stop() {
  wineserver -k >/dev/null 2>&1 || true
  server/standin stop "$family" >/dev/null 2>&1 || true
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
eval "$(server/standin start "$family")"

dos_path() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "demo-windows: making the Wine prefix (once, about 15 s)" >&2
  mkdir -p "$WINEPREFIX"
  wine wineboot -u </dev/null >/dev/null 2>&1
  # Wine draws the windows' frames itself, as Windows does, and waits for no window manager.
  cat >"$WINEPREFIX/frames.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"
REG
  wine regedit /S "$(dos_path "$WINEPREFIX/frames.reg")" </dev/null >/dev/null 2>&1
fi
# The stand-in's registry keys, as the server's installer would have written them; a demo of the other family
# before this one left its keys behind, and a server of one family has no keys of the other.
cat >"$WINEPREFIX/no-server.reg" <<'REG'
REGEDIT4

[-HKEY_LOCAL_MACHINE\SOFTWARE\Tavin Systems]
[-HKEY_LOCAL_MACHINE\SOFTWARE\Silver Crane]
REG
wine regedit /S "$(dos_path "$WINEPREFIX/no-server.reg")" </dev/null >/dev/null 2>&1
wine regedit /S "$(dos_path "$PELLUCID_HKLM")" </dev/null >/dev/null 2>&1
# In the background and waited for, so that Ctrl+C or a TERM ends the demo at once.
wine "$build/src/Pellucid.exe" &
wait $!
