#!/usr/bin/env bash
# Runs each unit-test program of a build as one process, once in its own order and once shuffled.
# ctest starts every test in a process of its own; here each test runs after others, so one that
# depends on what ran before it (or leaves something behind) fails. SEED=n repeats a shuffled order.
set -euo pipefail
build=$(cd "$1" && pwd)
seed=${SEED:-$((RANDOM % 99999 + 1))}
echo "== unit-test programs whole, then shuffled with seed $seed (SEED=$seed repeats the order)"
failed=()
for program in "$build"/tests/test_*; do
  name=$(basename "$program")
  [ -f "$program" ] && [ -x "$program" ] || continue
  [ "$name" = test_e2e ] && continue  # each end-to-end test runs a door of its own already
  for order in whole shuffled; do
    args=(--gtest_brief=1)
    [ "$order" = shuffled ] && args+=(--gtest_shuffle "--gtest_random_seed=$seed")
    log=$(mktemp)
    if (cd "$build/tests" && "$program" "${args[@]}") >"$log" 2>&1; then
      echo "$name $order: $(grep -E '^\[==========\]' "$log" | tail -n 1 | sed 's/^\[==========\] //')"
    else
      cat "$log"
      failed+=("$name $order")
    fi
    rm -f "$log"
  done
done
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
