#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a number of seconds each.
set -euo pipefail
build=$(cd "$1" && pwd) seconds=$2  # absolute: a target may change its directory
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  corpus="$build/corpus/$(basename "$target")"
  mkdir -p "$corpus"
  echo "== $(basename "$target") for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=512 "$corpus" 2>&1 | tail -n 3
done
