# Shared by the ZELVANx.BAT scripts, which set `letter` (the protocol) and
# `options` (sz's options for it) and then read this file. It sends the offered
# file with lrzsz's sz over the caller's line, descriptor 3, shows sz's progress
# in the door's transfer window (its latest report once a second, its other
# messages at the end), and writes the one result line the door reads into the
# file DSZLOG names:
#
#   Z     60000  2400 bps 1823 cps   0 errors 1024 FILE.ZIP
#
# column 1 the status (the protocol letter, E after a failure), then the bytes
# sent and the line speed up to column 18, the characters per second at columns
# 19-23 and the errors at 28-31. Both figures are sz's own: the rate is the
# "BPS" of its closing "Bytes Sent" line (sz counts bytes per second there), the
# errors are the retries and line errors it reports (timeouts, NAKs, bad CRCs,
# garbage, bad subpackets). Figures wider than their columns are given as the
# largest that fits (99999 cps, 9999 errors).
#
# The arguments are the door's: $1 port, $2 port speed, $3 the file, $4 the
# connection speed (Local for a call at the sysop's keyboard), $5 port speed.
# On a local call there is no line: the file is copied into the folder
# ZELVAN_LOCAL_DIR (default: $HOME/zelvan-downloads) instead.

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

# sz's messages (its standard error) go to a file while it sends; its latest report is shown once a
# second. Afterwards its other messages are shown and its figures taken from the file.
report=$(mktemp "${TMPDIR:-/tmp}/zelvan-sz.XXXXXX") || exit 1
trap 'rm -f "$report"' EXIT
trap 'exit 129' HUP TERM
# shellcheck disable=SC2086
sz -vv $options -- "$file" <&3 >&3 2>"$report" &
sender=$!
(while sleep 1; do
  tail -c 200 "$report" | tr '\r' '\n' | awk 'NF { last = $0 } END { if (last != "") printf "%s\r", last }'
done) >&2 &
shower=$!
wait "$sender"
code=$?
kill "$shower" 2>/dev/null
echo >&2
awk -v letter="$letter" -v code="$code" '
  BEGIN { RS = "[\r\n]"; errors = 0; cps = 0; bytes = 0 }
  /Retry [0-9]+:|NAK on sector|Timeout|Bad CRC|Bad data subpacket|Garbage count|Bad escape/ { errors++ }
  /^Bytes Sent:/ {
    last = $0
    line = $0
    sub(/^Bytes Sent: */, "", line)
    split(line, part, "[/ ]")
    bytes = part[1] + 0
    if (match($0, /BPS:[0-9]+/)) cps = substr($0, RSTART + 4, RLENGTH - 4) + 0
    next
  }
  /sectors\/kbytes sent:/ { next }
  NF { print >"/dev/stderr" }
  END {
    if (last != "") print last >"/dev/stderr"
    printf "%s %s %s %s\n", (code == 0 ? letter : "E"), bytes, cps, errors
  }' "$report" | {
  read -r status bytes cps errors
  zelvan_result "${status:-E}" "${bytes:-0}" "${cps:-0}" "${errors:-0}"
  [ "$status" = "$letter" ]
}
