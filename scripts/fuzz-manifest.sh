#!/usr/bin/env bash
# Fuzzes the manifest reader: builds fuzz_manifest with clang++ -fsanitize=fuzzer,address in
# build-fuzz/, seeds it with manifests made by the manifest builder, runs it for a fixed
# number of runs and prints the runs and the crashes found.
# Usage: scripts/fuzz-manifest.sh [runs]   (default 500000)
# The target works in a temporary folder of its own, so every path given to it is absolute.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500000}
build=$PWD/build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIX_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_manifest manifest >/dev/null

seeds=$build/fuzz-seeds
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
rm -rf "$seeds" "$artifacts"
mkdir -p "$seeds/game/GLOBAL" "$seeds/empty" "$corpus" "$artifacts"
printf 'game' >"$seeds/game/nfsw.exe"
printf 'attributes' >"$seeds/game/GLOBAL/attributes.bin"
printf 'mod' >"$seeds/game/GLOBAL/FE_ATTRIB.bin"
# The builder's own leaks at exit are no finding of the reader's.
ASAN_OPTIONS=detect_leaks=0 "$build/tools/manifest/manifest" "$seeds/game" "$seeds/full.bin" --non-strict GLOBAL/FE_ATTRIB.bin \
    --delete old/obsolete.dll --delete ../outside.txt >/dev/null 2>&1
ASAN_OPTIONS=detect_leaks=0 "$build/tools/manifest/manifest" "$seeds/empty" "$seeds/empty.bin" >/dev/null
rm -rf "$seeds/game" "$seeds/empty"

log=$build/fuzz-manifest.log
set +e
QT_LOGGING_RULES="*.debug=false" "$build/fuzz/fuzz_manifest" -runs="$runs" -max_len=4096 \
    -artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$log" 2>&1
status=$?
set -e
done_runs=$(grep -oE 'Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' || true)
[ -z "$done_runs" ] && done_runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || echo 0)
crashes=$(find "$artifacts" -type f | wc -l)
echo "fuzz_manifest: runs: $done_runs, crashes: $crashes (exit status $status, log $log)"
[ "$crashes" -eq 0 ] && [ "$status" -eq 0 ]
