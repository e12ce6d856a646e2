# ZELVANF.BAT: the door runs it for protocol F, 1K-XModem /G; lrzsz has no streaming XModem, so this sends 1K-XModem.
# $1 port, $2 port speed, $3 the file, $4 the connection speed (or Local), $5 port speed.
letter=F
options="--xmodem --1k"
. "$(dirname "$0")/ZELVANSZ.SH"
