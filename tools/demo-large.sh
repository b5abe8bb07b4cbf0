#!/usr/bin/env bash
# The demo's largest run, measured: builds the release demo, runs it at 1000000 elements (or the
# count given) under GNU time and prints its stage table, the wall-clock time, the peak memory
# of its largest process and that of the family editor side. A measurement, not a test: it takes
# about a minute and 5 to 6 GB.
#   tools/demo-large.sh [ELEMENTS] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
elements="${1:-1000000}"
out="${2:-build/release/tools/demo-large-out}"
cmake --preset release >/dev/null
cmake --build --preset release --target zt_demo >/dev/null
timing="$(mktemp)"
errors="$(mktemp)"
trap 'rm -f "$timing" "$errors"' EXIT
status=0
# ZT_DEMO_MEMORY makes the family side print its memory after each stage on stderr.
ZT_DEMO_MEMORY=1 /usr/bin/time -v -o "$timing" ./build/release/tools/zt_demo --elements "$elements" --out "$out" \
    --quiet 2>"$errors" || status=$?
grep -v '^\[family editor\] memory at ' "$errors" >&2 || true
family_peak="$(sed -n 's/^\[family editor\] memory at .*, peak \([0-9]*\) MiB$/\1/p' "$errors" | sort -n | tail -n 1)"
wall="$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$timing")"
peak_kb="$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$timing")"
echo
echo "elements: $elements; exit code $status; wall clock $wall; peak memory of the largest process $((peak_kb / 1024)) MiB, of the family editor ${family_peak:-?} MiB"
exit "$status"
