#!/usr/bin/env bash
# The include check passes on the tree as it is, and fails on a copy with an include against the layers.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check=$root/scripts/check-includes.sh
bash "$check" "$root/src"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$root/src" "$copy/src"
echo '#include "mainwindow/MainForm.h"' >>"$copy/src/core/Failure.cpp"
if bash "$check" "$copy/src" 2>/dev/null; then
  echo "a core file that includes the main window was not caught" >&2
  exit 1
fi
