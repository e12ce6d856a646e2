#!/usr/bin/env bash
# Lays out the sample system in a fresh folder standing for drive C: and runs a local call of the
# door in this terminal: the welcome, the offer, and a download, which on a local call the sample
# scripts copy into the demo's DOWNLOADS folder; N goes back to the host with exit code 0.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/$build/zelvan"
demo=$(mktemp -d /tmp/zelvan-demo.XXXXXX)
cp -r "$top/samples/." "$demo/"
rm -f "$demo/make_users.py" "$demo/README"
# The command processor by a short link: COMSPEC holds 50 characters, however deep the build lies.
ln -s "$top/$build/jastek-command" "$demo/COMMAND"
# The sample call's PCBOARD.SYS logs its caller in now, so a remote call tried on the copy has its time.
python3 "$top/samples/make_users.py" --now "$demo"
echo "Sample system laid out in $demo (drive C: of the door)"
cd "$demo/DOOR"
set +e
DOSDRIVE_C="$demo" PATH="$top/$build:$PATH" COMSPEC="$demo/COMMAND" \
  DSZLOG="$demo/PCB/DSZLOG.TXT" ZELVAN_LOCAL_DIR="$demo/DOWNLOADS" \
  "$bin" 'C:\DOOR\ZELVAN.CNF' 'C:\PCB' LOCAL
code=$?
set -e
echo
echo "zelvan ended with exit code $code"
echo "Caller log: $demo/PCB/CALLER"
echo "Downloaded on the local call: $demo/DOWNLOADS"
exit 0
