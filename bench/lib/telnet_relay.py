#!/usr/bin/env python3
"""A telnet client's side of a file transfer for the benchmarks: runs the program named by the
arguments (the caller's rz) with pipes and relays between it and the telnet connection on standard
input/output, as fast as Python can: the door's commands are taken out and 255 255 is one 255,
every 255 the program sends is doubled. A command cut by a read waits for the next one.
With --plain first, the same relay copies both ways untouched: the hop a plain line's caller is
given in the benchmark, so that both lines pay for a relay on the caller's side."""
import os
import select
import subprocess
import sys

IAC, SB, SE = 0xFF, 0xFA, 0xF0
OPTION_VERBS = range(0xFB, 0xFF)  # WILL, WONT, DO, DONT

plain = sys.argv[1] == "--plain"
child = subprocess.Popen(sys.argv[1 + plain:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
to_child, from_child = child.stdin.fileno(), child.stdout.fileno()


def decode(chunk):
    """The data bytes of chunk and the unfinished command at its end (kept for the next read)."""
    if b"\xff" not in chunk.replace(b"\xff\xff", b""):
        return chunk.replace(b"\xff\xff", b"\xff"), b""  # only doubled 255s: no command in it
    out, pos = [], 0
    while True:
        i = chunk.find(b"\xff", pos)
        if i < 0:
            out.append(chunk[pos:])
            return b"".join(out), b""
        out.append(chunk[pos:i])
        if i + 1 >= len(chunk):
            return b"".join(out), chunk[i:]
        verb = chunk[i + 1]
        if verb == IAC:
            out.append(b"\xff")
            pos = i + 2
        elif verb in OPTION_VERBS:
            if i + 2 >= len(chunk):
                return b"".join(out), chunk[i:]
            pos = i + 3
        elif verb == SB:
            end = chunk.find(b"\xff\xf0", i + 2)
            if end < 0:
                return b"".join(out), chunk[i:]
            pos = end + 2
        else:
            pos = i + 2


held, line_open = b"", True
while True:
    ready = select.select([0] * line_open + [from_child], [], [], 60)[0]
    if not ready:
        break
    if 0 in ready:
        chunk = os.read(0, 65536)
        if not chunk:
            line_open = False
            child.stdin.close()
        else:
            data, held = (chunk, b"") if plain else decode(held + chunk)
            try:
                os.write(to_child, data)
            except BrokenPipeError:
                line_open = False
    if from_child in ready:
        chunk = os.read(from_child, 65536)
        if not chunk:
            break
        os.write(1, chunk if plain else chunk.replace(b"\xff", b"\xff\xff"))
sys.exit(child.wait())
