# Shared by the ZELVANx.BAT scripts, which set `letter` (the protocol) and
# `options` (sz's options for it) and then read this file. It sends the offered
# file with lrzsz's sz over the caller's line, descriptor 3, draws the
# transfer's progress in the door's transfer window once a second, and writes
# the one result line the door reads into the file DSZLOG names:
#
#   Z   60000 2400 bps 1823 cps   0 errors 1024 FILE.ZIP
#
# column 1 the status (the protocol letter, E after a failure), then the bytes
# sent and the line speed up to column 14, " bps" in 15-18, the characters per
# second at columns 19-23 and the errors at 28-31: the door reads those two.
# Both figures are sz's own: the rate is the "BPS" of its closing "Bytes Sent"
# line for the file it sent (sz counts bytes per second there), the errors are
# the retries and line errors it reports (timeouts, NAKs, bad CRCs, garbage,
# bad subpackets). Figures wider than their columns are given as the largest
# that fits (99999 cps, 9999 errors).
#
# The progress bar is drawn from sz's own reports, on one row of the window:
#
#   SAMPLE.TXT ########........ 52% 156000/300000 1823 cps 1:19 left
#
# (the bar in code page 437 blocks), and the last state stays when sz ends.
#
# Settings, from the environment:
#   ZELVAN_ESCAPE=ON         ZModem escapes every control character (sz --escape),
#                            for a host that turns LF into CR LF in door output
#   ZELVAN_ANSWER_SECONDS    how long the receiver may take to answer (30), as
#                            sz's YModem and ZModem wait; XModem would wait for ever
#   ZELVAN_LOCAL_DIR         where a local call's copy goes ($HOME/zelvan-downloads)
#
# The arguments are the door's: $1 port, $2 port speed, $3 the file, $4 the
# connection speed (Local for a call at the sysop's keyboard), $5 port speed.
# On a local call there is no line: the file is copied into the folder
# ZELVAN_LOCAL_DIR instead.

file=$3
speed=$(printf '%s' "$4" | tr -cd 0-9)
[ -n "$speed" ] || speed=$(printf '%s' "$2" | tr -cd 0-9)
[ -n "$speed" ] || speed=0

if [ -z "$DSZLOG" ]; then
  echo "DSZLOG names no result file: nothing is sent" >&2
  exit 1
fi

# Writes the result line: status, bytes, cps, errors.
zelvan_result() {
  awk -v status="$1" -v bytes="$2" -v bps="$speed" -v cps="$3" -v errors="$4" -v name="${file##*/}" 'BEGIN {
    if (cps > 99999) cps = 99999
    if (errors > 9999) errors = 9999
    sized = bytes " " bps
    if (length(sized) > 12) sized = bytes
    printf "%s %12s bps%5d cps%4d errors 1024 %s\r\n", status, substr(sized, 1, 12), cps, errors, name
  }' >"$DSZLOG"
}

if [ "$4" = Local ]; then
  into=${ZELVAN_LOCAL_DIR:-$HOME/zelvan-downloads}
  started=$(date +%s%N)
  if mkdir -p -- "$into" && cp -- "$file" "$into/"; then
    took=$(( ($(date +%s%N) - started) / 1000000 ))
    [ "$took" -gt 0 ] || took=1
    bytes=$(wc -c <"$file")
    echo "Local call: no line to send on. $file"
    echo "copied to $into/ ($bytes bytes)."
    zelvan_result "$letter" "$bytes" $(( bytes * 1000 / took )) 0
    exit 0
  fi
  echo "Local call: $file could not be copied to $into/"
  zelvan_result E 0 0 0
  exit 1
fi

case $ZELVAN_ESCAPE in
  [Oo][Nn]) case " $options " in *" --zmodem "*) options="$options --escape" ;; esac ;;
esac
answer=${ZELVAN_ANSWER_SECONDS:-30}
if ! total=$(wc -c 2>/dev/null <"$file"); then
  echo "$file cannot be read: nothing is sent" >&2
  zelvan_result E 0 0 0
  exit 1
fi

# Ends sz ($1) unless the receiver answers within $answer seconds; ended itself by SIGTERM once
# it has. Its sleep holds neither the caller's line nor the window, so nothing outlives the transfer.
zelvan_watch() {
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$answer" </dev/null >/dev/null 2>&1 3<&- &
  sleeper=$!
  wait "$sleeper"
  echo "No answer from the receiver in $answer seconds: the transfer is given up." >&2
  kill "$1" 2>/dev/null
}

trap 'exit 129' HUP TERM
# sz's messages come through the pipe as it sends (its standard error; its standard output is the
# line). Around them the pipe carries the watcher's process number and sz's exit code. One awk reads
# them as they come: it draws the bar, passes sz's other messages on, and gives the result's figures.
# shellcheck disable=SC2086
{
  sz -vv $options -- "$file" 2>&1 <&3 >&3 &
  sender=$!
  zelvan_watch "$sender" >/dev/null 3<&- &
  watcher=$!
  printf '\nzelvan-watcher %s\n' "$watcher"
  wait "$sender"
  code=$?
  kill "$watcher" 2>/dev/null
  printf '\nzelvan-exit %s\n' "$code"
} 2>&1 | LC_ALL=C awk -v letter="$letter" -v total="$total" -v name="${file##*/}" '
  # The seconds of the clock: srand() returns the seed before it, and srand() seeds with the time.
  function now() { srand(); return srand() }
  function clock(seconds) {
    if (seconds >= 3600) return sprintf("%d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60)
    return sprintf("%d:%02d", seconds / 60, seconds % 60)
  }
  # The bar on one row of the window (79 columns, so that it never wraps), drawn over the last one.
  function draw(    shown, per, rate, left, tail, width, filled, bar, i) {
    shown = sent > total ? total : sent
    per = total > 0 ? int(shown * 100 / total) : 100
    rate = cps
    if (rate == 0 && now() > begun) rate = int(shown / (now() - begun))
    left = rate > 0 ? clock(int((total - shown) / rate)) : "-:--"
    tail = sprintf(" %3d%% %d/%d %d cps %s left", per, shown, total, rate, left)
    width = 79 - length(name) - 1 - length(tail)
    if (width > 30) width = 30
    if (width < 0) width = 0
    filled = int(width * per / 100)
    bar = ""
    for (i = 0; i < width; i++) bar = bar (i < filled ? "\333" : "\260")
    printf "\r%-79s\r", substr(name " " bar tail, 1, 79) >"/dev/stderr"
    drawn = now()
  }
  function message(text) {
    printf "\r%-79s\r\n", text >"/dev/stderr"
    if (drawn) draw()
  }
  function answered() {
    if (!begun) begun = now()
    if (watcher && !told) { system("kill " watcher " 2>/dev/null"); told = 1 }
  }
  BEGIN { RS = "[\r\n]"; errors = 0; cps = 0; sent = 0; best = -1; best_cps = 0 }
  /^zelvan-watcher [0-9]+$/ { watcher = $2; if (begun) answered(); next }
  /^zelvan-exit [0-9]+$/ { code = $2; next }
  /Retry [0-9]+:|NAK on sector|Timeout|Bad CRC|Bad data subpacket|Garbage count|Bad escape/ { errors++ }
  # ZModem: "Bytes Sent:  N/ TOTAL  BPS:R  ETA mm:ss" as it goes, "Bytes Sent: N  BPS:R" for a file
  # sent (XModem and YModem close with it too). A file sent twice counts once, at its most bytes.
  /^Bytes Sent: *[0-9]+\// {
    answered()
    split($0, part, "[/:]")
    sent = part[2] + 0
    if (match($0, /BPS:[0-9]+/)) cps = substr($0, RSTART + 4, RLENGTH - 4) + 0
    if (now() != drawn) draw()
    next
  }
  /^Bytes Sent: *[0-9]+ / {
    answered()
    split($0, part, ":")
    bytes = part[2] + 0
    rate = match($0, /BPS:[0-9]+/) ? substr($0, RSTART + 4, RLENGTH - 4) + 0 : 0
    if (bytes >= best) { best = bytes; best_cps = rate }
    next
  }
  # XModem and YModem: "Xmodem sectors/kbytes sent:  N/ Kk", in sectors of 128 bytes.
  /sectors\/kbytes sent:/ {
    answered()
    if (best >= 0) next  # the closing header of a YModem batch
    split($0, part, "[:/]")
    sent = (part[3] + 0) * 128
    if (now() != drawn) draw()
    next
  }
  /^Sending: *$/ { next }
  NF { message($0) }
  END {
    ok = code == 0 && best >= 0
    if (ok) { sent = best; cps = best_cps }
    if (begun) { draw(); printf "\r\n" >"/dev/stderr" }
    printf "%s %d %d %d\n", (ok ? letter : "E"), (best > 0 ? best : 0), (ok ? best_cps : 0), errors
  }' | {
  read -r status bytes cps errors
  zelvan_result "${status:-E}" "${bytes:-0}" "${cps:-0}" "${errors:-0}"
  [ "$status" = "$letter" ]
}
