# ZELVANZ.BAT: the door runs it for protocol Z, ZModem.
# $1 port, $2 port speed, $3 the file, $4 the connection speed (or Local), $5 port speed.
letter=Z
options="--zmodem"
. "$(dirname "$0")/ZELVANSZ.SH"
