#!/usr/bin/env bash
# Lays out the sample system in a fresh folder and runs a local call of the door in this terminal.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/$build/zelvan"
demo=$(mktemp -d /tmp/zelvan-demo.XXXXXX)
cp -r "$top/samples/." "$demo/"
echo "Sample system laid out in $demo"
cd "$demo"
set +e
DOSDRIVE_C="$demo" PATH="$top/$build:$PATH" COMSPEC="$top/$build/jastek-command" \
  "$bin" ZELVAN.CNF 'C:\PCB' LOCAL
code=$?
set -e
echo
echo "zelvan ended with exit code $code"
exit 0
