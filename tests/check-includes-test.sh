#!/usr/bin/env bash
# The include check passes on the tree as it is, and fails on a copy with an include against the layers.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check=$root/scripts/check-includes.sh
bash "$check" "$root/src"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
# Each plant goes into a fresh copy of the sources; the check must fail on every one.
plants=(
  'src/core/Failure.cpp:#include "mainwindow/MainForm.h"'
  'src/core/Failure.cpp:#include "../mainwindow/MainForm.h"'
  'src/core/Failure.cpp:#include <mainwindow/MainForm.h>'
  'src/platform/Value.cpp:#include "../../src/forms/Form.h"'
  'src/messages/Listen.cpp:#include "views/SubscriberSearchForm.h"'
)
for plant in "${plants[@]}"; do
  rm -rf "$copy/src"
  cp -r "$root/src" "$copy/src"
  echo "${plant#*:}" >>"$copy/${plant%%:*}"
  if bash "$check" "$copy/src" 2>/dev/null; then
    echo "not caught: ${plant#*:} in ${plant%%:*}" >&2
    exit 1
  fi
done
