#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a number of seconds each, with the dictionary of
# the target's words and its seed inputs where fuzz/ holds them (fuzz/NAME.dict, fuzz/seeds/NAME).
set -euo pipefail
build=$(cd "$1" && pwd) seconds=$2  # absolute: a target may change its directory
top=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  args=(-max_total_time="$seconds" -max_len=512)
  [ -f "$top/fuzz/$name.dict" ] && args+=(-dict="$top/fuzz/$name.dict")
  seeds=()
  [ -d "$top/fuzz/seeds/$name" ] && seeds=("$top/fuzz/seeds/$name")
  echo "== $name for ${seconds}s"
  "$target" "${args[@]}" "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
done
