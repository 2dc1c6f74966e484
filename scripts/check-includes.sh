#!/usr/bin/env bash
# Fails when an #include in src/ points against the direction of the layers. Each folder of src/ has a rank;
# a file may include files of its own folder and of folders of a lower rank only. Folders of one rank do not
# include each other.
#   basics <- platform adapters <- window forms <- program state and services <- subsystems <- creation
#   <- main window <- front ends <- main
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src=$(realpath -m "${1:-$root/src}")

declare -A rank=(
  [core]=0
  [platform]=1
  [forms]=2
  [program]=3
  [messages]=4 [views]=4 [about]=4
  [create]=5
  [mainwindow]=6
  [qt]=7 [win32]=7
  [app]=8
)

status=0
while IFS= read -r -d '' file; do
  folder=${file#"$src"/}
  folder=${folder%%/*}
  own=${rank[$folder]:-}
  if [[ -z $own ]]; then
    echo "check-includes: ${file#"$root"/}: folder '$folder' has no place among the layers" >&2
    status=1
    continue
  fi
  dir=$(dirname "$file")
  while IFS=: read -r line target; do
    # A path that climbs ("../layer/x.h") is taken from the including file's folder; any other is taken as
    # the include path finds it, from src/.
    if [[ $target == ../* || $target == ./* ]]; then
      resolved=$(realpath -m "$dir/$target")
      if [[ $resolved != "$src"/* ]]; then
        echo "check-includes: ${file#"$root"/}:$line: $target leads out of the sources" >&2
        status=1
        continue
      fi
      target=${resolved#"$src"/}
    fi
    to=${target%%/*}
    [[ $to == "$target" ]] && continue  # a generated header beside the sources (BuildInfo.h)
    [[ $to == "$folder" ]] && continue
    theirs=${rank[$to]:-}
    [[ -z $theirs ]] && continue  # not one of ours
    if ((theirs >= own)); then
      echo "check-includes: ${file#"$root"/}:$line: $folder may not include $target" >&2
      status=1
    fi
  done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' "$file" |
    sed -E 's/^([0-9]+):.*["<]([^">]+)[">]$/\1:\2/')
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print0)
exit $status
