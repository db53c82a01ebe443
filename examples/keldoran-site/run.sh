#!/usr/bin/env bash
# Runs the keldoran example in a scratch copy: the steady half on the output of
# talvemod.exe, the transient half on the output of keldoran-site-output.
# TALVE_BIN: folder of already built programs (skips the build);
# TALVE_OUT: scratch folder, default out/keldoran-site.
set -euo pipefail
cd "$(dirname "$0")/../.."
site=examples/keldoran-site
run=${TALVE_OUT:-out/keldoran-site}
if [ -n "${TALVE_BIN:-}" ]; then
  bin=$(cd "$TALVE_BIN" && pwd)
else
  build=${TALVE_DEMO_BUILD:-build-demo}
  echo "== Building keldoran, talvemod.exe and keldoran-site-output in $build =="
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target keldoran talvemod keldoran-site-output -j"$(nproc)" >/dev/null
  bin=$(pwd)/$build/bin
fi

rm -rf "$run"
mkdir -p "$run/steady" "$run/transient"
cp "$site"/steady/* "$run/steady/"
cp "$site"/transient/keldoran.dat "$run/transient/"

echo "== Steady state: talvemod.exe, then keldoran, in $run/steady =="
(cd "$run/steady" && "$bin/talvemod.exe" site.nam && "$bin/keldoran-site-output" plume && "$bin/keldoran" >console.txt)
cat "$run/steady/keldoran.out"

echo
echo "== Transient: keldoran-site-output, then keldoran, in $run/transient =="
(cd "$run/transient" && "$bin/keldoran-site-output" all && "$bin/keldoran" >console.txt)
cat "$run/transient/keldoran.out"
echo
echo "Results: $run/steady/keldoran.out and $run/transient/keldoran.out"
