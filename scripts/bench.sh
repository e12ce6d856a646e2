#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark programs built under BUILD/bench and the bench/*.sh scripts.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for b in "$top/$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
for s in "$top"/bench/*.sh; do
  echo "== $(basename "$s")"
  bash "$s" "$top/$build"
done
