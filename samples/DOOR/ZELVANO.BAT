# ZELVANO.BAT: the door runs it for protocol O, 1K-XModem.
# $1 port, $2 port speed, $3 the file, $4 the connection speed (or Local), $5 port speed.
letter=O
options="--xmodem --1k"
. "$(dirname "$0")/ZELVANSZ.SH"
