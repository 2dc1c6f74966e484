#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-fuzz/), and runs each for a bounded time. Each starts from the sample inputs kept in a folder of
# fuzz/corpus named after it. Exits non-zero when one finds a fault, and names the input that shows it.
# PELLUCID_FUZZ_SECONDS: seconds per target (20).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"

build=$repo/build-fuzz
seconds=${PELLUCID_FUZZ_SECONDS:-20}
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=/usr/bin/clang++ -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$build"

status=0
for target in RegistryFile CellValue StreamFileName; do
  # New inputs go to a working corpus in the build folder; the repository keeps only the seeds.
  work=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$work" "$findings"
  log=$build/$target.log
  tmp=$build/tmp
  rm -rf "$tmp" && mkdir -p "$tmp"
  if TMPDIR=$tmp "$build/${target}Fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target: no finding in ${seconds} s (${runs:-?} inputs)"
  else
    echo "fuzz: $target: FINDING (the input is in ${findings#"$repo"/}/; log ${log#"$repo"/}):" >&2
    grep -E -A12 '^(violated|==[0-9]+==ERROR|.*runtime error)' "$log" | head -60 >&2 || tail -40 "$log" >&2
    status=1
  fi
done
rm -rf "$build/tmp"
exit $status
