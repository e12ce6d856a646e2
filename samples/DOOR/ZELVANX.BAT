# ZELVANX.BAT: the door runs it for protocol X, XModem CRC (128-byte blocks; the receiver asks for CRC).
# $1 port, $2 port speed, $3 the file, $4 the connection speed (or Local), $5 port speed.
letter=X
options="--xmodem"
. "$(dirname "$0")/ZELVANSZ.SH"
