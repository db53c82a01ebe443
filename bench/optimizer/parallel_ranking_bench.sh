#!/usr/bin/env bash
# Whole runs of the Mode 1 example site with the project's own programs, serial
# and with --jobs 2, side by side: wall time of each, and of the ranking stage
# alone (per iteration, from the first ranking trial's start to the last
# one's end, taken from wrappers around the two programs).
#   bash bench/optimizer/parallel_ranking_bench.sh [build/bin]
# REFINE=N (needs python3) runs a finer copy of the site, each cell split into
# N x N, for trials whose cost is the model rather than starting two programs.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$here/build/bin}" && pwd)"
work="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

run() {  # jobs
  local dir="$work/jobs$1"
  if [ "${REFINE:-1}" = 1 ]; then
    cp -r "$here/examples/mode1-site" "$dir"
  else
    mkdir "$dir"
    OUT="$dir" REFINE="$REFINE" python3 "$here/examples/mode1-site/make_site.py"
  fi
  # Both programs behind wrappers that note when a trial's flow run starts and
  # its tracking run ends; copied with the site, so every job folder has them.
  cat > "$dir/talvemod.exe" <<WRAP
#!/bin/sh
echo "start \$(date +%s.%N) \$(head -c 40 MESSAGE.DAT | tr -d '\n')" >> "$dir/../stamps$1"
exec "$bin/talvemod.exe" "\$@"
WRAP
  cat > "$dir/mptalve.exe" <<WRAP
#!/bin/sh
"$bin/mptalve.exe" "\$@"; r=\$?
echo "end \$(date +%s.%N) \$(head -c 40 MESSAGE.DAT | tr -d '\n')" >> "$dir/../stamps$1"
exit \$r
WRAP
  chmod +x "$dir/talvemod.exe" "$dir/mptalve.exe"
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && PATH="$bin:$PATH" "$bin/talverin" --jobs "$1" > console.txt)
  end=$(date +%s.%N)
  local ranking
  # Per iteration ("Well: N"), first ranking start to last ranking end, summed.
  ranking=$(grep 'Stage 1' "$work/stamps$1" | awk '{w=$4; t=$2}
    $1=="start" {if (!(w in a) || t<a[w]) a[w]=t}
    $1=="end" {if (t>b[w]) b[w]=t}
    END{for (w in a) s+=b[w]-a[w]; printf "%.2f", s}')
  printf 'jobs %s: whole run %.2f s, ranking stages %s s, %s ranking trials\n' \
    "$1" "$(echo "$end - $start" | bc)" "$ranking" "$(grep -c '^end.*Stage 1' "$work/stamps$1")"
}
run 1
run 2
if cmp -s "$work/jobs1/talverin.out" "$work/jobs2/talverin.out"; then
  echo "talverin.out identical"
else
  echo "talverin.out DIFFERS"
fi
