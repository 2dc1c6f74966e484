#!/usr/bin/env bash
# Builds the benchmarks (Release), starts the stand-in server's large profile (25,000 subscribers, 200
# messages to every one of them: 5,000,000 recipient rows, 70 % heard) and its huge-search profile (100,000
# subscribers) for both families, runs every figure (Qt offscreen, and the Windows build under Wine), prints
# one table of medians, each beside its bound with the ratio and the goal, and stops the stand-ins. Figure 10 is
# the stand-in's "SQL Server" driver's cost: the refill's, the search's and the review's statements read the
# same way through it and on psqlODBC directly, with the program's own figure both ways for information, on Qt
# and under Wine alike.
#   scripts/bench.sh
# Environment: PELLUCID_BENCH_REPEATS runs per median (default 5); PELLUCID_SKIP_WINDOWS=1 leaves Wine out.
# The stand-ins' data stays in build-bench/standin-large and standin-huge: a second run does not generate it
# again. Figures depend on what else the machine does: compare runs on a quiet machine.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"

build=$repo/build-bench
winbuild=$repo/build-win-bench
windows=1
[[ ${PELLUCID_SKIP_WINDOWS:-0} == 1 ]] && windows=0

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target pellucid_bench pellucid_standin_driver -- -j2 >/dev/null
if ((windows)); then
  if [[ ! -f $winbuild/build.ninja ]]; then
    cmake -S . -B "$winbuild" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DPELLUCID_BUILD_BENCH=ON >/dev/null
  fi
  ninja -C "$winbuild" -j2 pellucid_bench_win32 >/dev/null
fi

# profile name, state folder, subscribers, messages, heard fraction
profiles=("large $build/standin-large 25000 200 0.7" "huge $build/standin-huge 100000 2 0.7")

stop_all() {
  for entry in "${profiles[@]}"; do
    read -r _ dir _ _ _ <<<"$entry"
    PELLUCID_STANDIN_DIR=$dir server/standin stop all >/dev/null 2>&1 || true
  done
}
trap stop_all EXIT

notes=()
for entry in "${profiles[@]}"; do
  read -r name dir subscribers messages heard <<<"$entry"
  for family in 4x qrm; do
    start=$(date +%s%N)
    PELLUCID_STANDIN_DIR=$dir STANDIN_SUBSCRIBERS=$subscribers STANDIN_MESSAGES=$messages STANDIN_HEARD=$heard \
      server/standin start "$family" large >/dev/null 2>"$build/standin-$name-$family.log"
    ms=$((($(date +%s%N) - start) / 1000000))
    if grep -q generating "$build/standin-$name-$family.log"; then
      notes+=("$family $name profile: generated in $ms ms")
    else
      notes+=("$family $name profile: already loaded, started in $ms ms")
    fi
  done
done

load_before=$(uptime)
rows=$(mktemp)
failed=()
trap 'rm -f "$rows"; stop_all' EXIT
export QT_QPA_PLATFORM=offscreen
for entry in "${profiles[@]}"; do
  read -r name dir _ _ _ <<<"$entry"
  for family in 4x qrm; do
    echo "bench: $family, $name profile: Qt" >&2
    PELLUCID_STANDIN_DIR=$dir tests/with-standin.sh "$family" "$build/bench/pellucid_bench" "$name" 2>/dev/null >>"$rows" ||
      failed+=("$family, $name profile, Qt")
    if ((windows)); then
      echo "bench: $family, $name profile: Win32 under Wine" >&2
      PELLUCID_STANDIN_DIR=$dir tests/with-standin.sh "$family" scripts/wine-test.sh \
        "$winbuild/bench/pellucid_bench_win32.exe" "$name" 2>/dev/null >>"$rows" ||
        failed+=("$family, $name profile, Win32")
    fi
  done
done

echo
echo "Medians of ${PELLUCID_BENCH_REPEATS:-5} runs; bound measured in the same run on the same data."
printf '| %-3s | %-4s | %-52s | %13s | %-46s | %13s | %-8s | %-22s | %-6s |\n' \
  "#" "fam" "figure" "median" "bound" "bound median" "ratio" "goal" "result"
printf '|%s|\n' "$(printf -- '-%.0s' {1..196})"
grep '^|' "$rows" | sort -t'|' -k2,2n -s
grep -v '^|' "$rows" || true
printf '  %s\n' "${notes[@]}"
echo "  load average before the figures: ${load_before##*load average: }"
load_after=$(uptime)
echo "  load average after the figures: ${load_after##*load average: }"
if ((${#failed[@]})); then
  printf 'bench: a workload failed (see the notes above): %s\n' "${failed[@]}" >&2
  exit 1
fi
