#!/usr/bin/env python3
"""Writes the sample system's binary host files: PCB/USERS, the host's user file
(400-byte records, numbers in Microsoft Binary Format), and PCB/PCBOARD.SYS, the
exchange record a host writes for a call (here: user 2 calling at 2400 bps).

Run it from anywhere: python3 samples/make_users.py. Edit the tables below to
change the sample callers; the door reads record 1 for a local call.

    python3 make_users.py --now [FOLDER]

writes the files into FOLDER (a copy of the samples; default: this script's
folder) with the call logged in now instead of at 14:00, so that a remote call
tried on the copy starts with its 60 minutes (make demo does this for its copy)."""

import math
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

USERS = [
    dict(name="SYSOP", city="SAMPLE CITY", security=110, calls=12, files_down=4,
         bytes_today=0, total_down=250000, total_up=1200000, comment1="The sample board's sysop"),
    dict(name="JOHN CALLER", city="SPRINGFIELD", security=20, calls=7, files_down=3,
         bytes_today=60000, total_down=180000, total_up=0, comment1="A caller of the sample board"),
    dict(name="GUEST", city="ANYWHERE", security=10, calls=1, files_down=0,
         bytes_today=0, total_down=0, total_up=0, comment1="The guest account (control file line 4)"),
]


def mbf_double(value):
    """The 8-byte MBF double: byte 7 exponent (bias 129), byte 6 sign and top mantissa bits."""
    if value == 0:
        return bytes(8)
    sign = 0x80 if value < 0 else 0
    m, e = math.frexp(abs(value))  # value = m * 2**e, 0.5 <= m < 1
    exponent = e + 128             # value = 1.f * 2**(e - 1), stored with bias 129
    if not 0 < exponent < 256:
        raise ValueError("out of MBF range: %r" % value)
    fraction = int(round((m * 2 - 1) * (1 << 55)))
    out = bytearray(fraction.to_bytes(7, "little"))
    out[6] = (out[6] & 0x7F) | sign
    out.append(exponent)
    # The kit keeps 40 mantissa bits; the two lowest bytes are written as zeros.
    out[0] = out[1] = 0
    return bytes(out)


def put_text(record, offset, width, text):
    record[offset:offset + width] = text.encode("ascii")[:width].ljust(width, b" ")


def user_record(u):
    r = bytearray(400)
    put_text(r, 0, 25, u["name"])
    put_text(r, 25, 24, u["city"])
    put_text(r, 49, 12, "SAMPLE")         # password, kept by the host
    put_text(r, 61, 13, "555-0100")       # data phone
    put_text(r, 74, 13, "555-0199")       # home phone
    put_text(r, 87, 6, "911127")          # last date on, YYMMDD
    put_text(r, 93, 5, "13:00")           # last time on
    r[98] = ord("N")                      # expert mode off
    put_text(r, 101, 6, "911127")         # last file scan
    r[107] = u["security"]
    struct.pack_into("<H", r, 108, u["calls"])
    r[110] = 23                           # page length
    struct.pack_into("<H", r, 111, 0)     # files uploaded
    struct.pack_into("<H", r, 113, u["files_down"])
    r[115:123] = mbf_double(u["bytes_today"])
    put_text(r, 123, 30, u["comment1"])
    put_text(r, 153, 30, "")
    struct.pack_into("<h", r, 183, 0)     # minutes used today
    put_text(r, 185, 6, "000000")         # never expires
    r[191] = 10                           # expired security level
    r[192] = 0                            # last conference
    r[208:216] = mbf_double(u["total_down"])
    r[216:224] = mbf_double(u["total_up"])
    r[394] = 1                            # work-file number
    struct.pack_into("<H", r, 396, 0)     # extra download allowance, K
    return bytes(r)


def exchange_record(hour=14, minute=0):
    """PCBOARD.SYS for user 2 logged in at hour:minute for 60 minutes, 2400 bps on COM1."""
    r = bytearray(b" " * 144)
    put_text(r, 0, 2, "-1")       # display on
    put_text(r, 2, 2, " 0")       # printer off
    put_text(r, 4, 2, " 0")       # page bell off
    put_text(r, 6, 2, "-1")       # caller alarm on
    r[8] = ord(" ")               # sysop next
    put_text(r, 9, 2, " 0")       # not error corrected
    r[11] = ord("Y")              # colour graphics
    put_text(r, 13, 5, "19200")   # port speed
    put_text(r, 18, 5, "2400")    # connect speed
    struct.pack_into("<H", r, 23, 2)
    put_text(r, 25, 15, "JOHN")
    struct.pack_into("<H", r, 52, hour * 60 + minute)
    struct.pack_into("<h", r, 54, 0)
    put_text(r, 56, 5, "%02d:%02d" % (hour, minute))
    struct.pack_into("<H", r, 61, 60)    # minutes allowed
    struct.pack_into("<H", r, 63, 1024)  # download allowance, K
    r[65] = 0
    struct.pack_into("<h", r, 76, 0)
    struct.pack_into("<h", r, 78, 0)
    put_text(r, 80, 4, "")
    put_text(r, 84, 25, "JOHN CALLER")
    struct.pack_into("<h", r, 109, 60)
    r[125] = ord("1")
    struct.pack_into("<H", r, 142, 0)
    return bytes(r)


def main(args):
    login = (14, 0)
    if args and args[0] == "--now":
        now = time.localtime()
        login = (now.tm_hour, now.tm_min)
        args = args[1:]
    folder = args[0] if args else HERE
    with open(os.path.join(folder, "PCB", "USERS"), "wb") as f:
        for u in USERS:
            f.write(user_record(u))
    with open(os.path.join(folder, "PCB", "PCBOARD.SYS"), "wb") as f:
        f.write(exchange_record(*login))


if __name__ == "__main__":
    assert mbf_double(1.0) == bytes([0, 0, 0, 0, 0, 0, 0, 0x81])
    main(sys.argv[1:])
