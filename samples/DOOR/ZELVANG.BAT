# ZELVANG.BAT: the door runs it for protocol G, YModem /G; lrzsz has no streaming YModem, so this sends YModem.
# $1 port, $2 port speed, $3 the file, $4 the connection speed (or Local), $5 port speed.
letter=G
options="--ymodem --1k"
. "$(dirname "$0")/ZELVANSZ.SH"
