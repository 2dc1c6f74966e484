#!/usr/bin/env bash
# Runs the fuzz targets of fuzz/ (clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer),
# each for a bounded time, starting from the sample inputs kept in the folder of fuzz/corpus named after it.
# Exits non-zero when one finds a fault, and names the input that shows it.
#   scripts/fuzz.sh                         builds them on their own (build-fuzz/) and runs all three
#   scripts/fuzz.sh --in BUILD TARGET...    runs those already built in BUILD/fuzz (the test command's build,
#                                           configured with -DPELLUCID_FUZZ=ON; each is a test there)
# PELLUCID_FUZZ_SECONDS: seconds per target (20).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"

seconds=${PELLUCID_FUZZ_SECONDS:-20}
if [[ ${1:-} == --in ]]; then
  build=$(realpath "$2")
  shift 2
  programs=$build/fuzz
  targets=("$@")
else
  build=$repo/build-fuzz
  cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=/usr/bin/clang++ -DCMAKE_BUILD_TYPE= >/dev/null
  cmake --build "$build"
  programs=$build
  targets=(RegistryFile CellValue StreamFileName)
fi

status=0
for target in "${targets[@]}"; do
  # New inputs go to a working corpus in the build folder; the repository keeps only the seeds.
  work=$build/fuzz-corpus/$target
  findings=$build/fuzz-findings/$target
  tmp=$build/fuzz-tmp/$target
  log=$build/fuzz-$target.log
  rm -rf "$tmp"
  mkdir -p "$work" "$findings" "$tmp"
  if TMPDIR=$tmp "$programs/${target}Fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target: no finding in ${seconds} s (${runs:-?} inputs)"
  else
    echo "fuzz: $target: FINDING (the input is in ${findings#"$repo"/}/; log ${log#"$repo"/}):" >&2
    grep -E -A12 '^(violated|==[0-9]+==ERROR|.*runtime error)' "$log" | head -60 >&2 || tail -40 "$log" >&2
    status=1
  fi
  rm -rf "$tmp"
done
exit $status
