#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer + UBSan) and runs each for
# a bounded time. Usage: run_fuzz.sh [seconds per target]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Asan -DTALVE_FUZZ=ON \
  -DTALVE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_control_file fuzz_field_readers -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus_control" "$work/corpus_fields"
cp "$root"/tests/fuzz/seeds/*.dat "$work/corpus_control/"
cp "$root"/tests/fuzz/seeds/*.dat "$work/corpus_fields/"
cd "$work"  # set-up writes debug.out here
for target in fuzz_control_file fuzz_field_readers; do
  corpus=corpus_control
  [ "$target" = fuzz_field_readers ] && corpus=corpus_fields
  echo "fuzzing $target for ${seconds}s"
  "$build/bin/$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" >"$target.log" 2>&1 || {
    tail -50 "$target.log"
    echo "fuzz target $target found a failure"
    exit 1
  }
  grep -E 'stat::number_of_executed_units|Done' "$target.log" | tail -2
done
echo "fuzzing: no failures"
