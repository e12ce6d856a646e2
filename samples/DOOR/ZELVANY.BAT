# ZELVANY.BAT: the door runs it for protocol Y, YModem (1024-byte blocks).
# $1 port, $2 port speed, $3 the file, $4 the connection speed (or Local), $5 port speed.
letter=Y
options="--ymodem --1k"
. "$(dirname "$0")/ZELVANSZ.SH"
