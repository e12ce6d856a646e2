#!/usr/bin/env bash
# Lays out the sample system in a fresh folder standing for drive C: and runs a local call of the
# door in this terminal: the welcome, the offer, and a download, which on a local call the sample
# scripts copy into the demo's DOWNLOADS folder; N goes back to the host with exit code 0. When
# the door has ended (and cleared its screen), the caller log's lines of this call and where the
# download went are shown.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build="$top/$build" ;; esac
bin="$build/zelvan"
demo=$(mktemp -d /tmp/zelvan-demo.XXXXXX)
cp -r "$top/samples/." "$demo/"
rm -f "$demo/make_users.py" "$demo/README"
# The command processor by a short link: COMSPEC holds 50 characters, however deep the build lies.
ln -s "$build/jastek-command" "$demo/COMMAND"
# The sample call's PCBOARD.SYS logs its caller in now, so a remote call tried on the copy has its time.
python3 "$top/samples/make_users.py" --now "$demo"
echo "Sample system laid out in $demo (drive C: of the door)"
cd "$demo/DOOR"
log="$demo/PCB/CALLER"
logged=$( [ -f "$log" ] && wc -c <"$log" || echo 0 )
set +e
DOSDRIVE_C="$demo" PATH="$build:$PATH" COMSPEC="$demo/COMMAND" \
  DSZLOG="$demo/PCB/DSZLOG.TXT" ZELVAN_LOCAL_DIR="$demo/DOWNLOADS" \
  "$bin" 'C:\DOOR\ZELVAN.CNF' 'C:\PCB' LOCAL
code=$?
set -e
echo
echo "zelvan ended with exit code $code"
echo "This call in the caller log ($log):"
[ -f "$log" ] && tail -c +$((logged + 1)) "$log" | tr -d '\r' | iconv -f CP437 -t UTF-8 | sed 's/^/  /'
if [ -d "$demo/DOWNLOADS" ] && [ -n "$(ls -A "$demo/DOWNLOADS")" ]; then
  for f in "$demo/DOWNLOADS"/*; do echo "The download went to $f ($(wc -c <"$f") bytes)"; done
else
  echo "Nothing was downloaded on this call (a download goes to $demo/DOWNLOADS)."
fi
exit 0
