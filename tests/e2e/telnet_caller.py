#!/usr/bin/env python3
"""A telnet client's side of a file transfer, for the tests: runs the program named
by the arguments (the caller's rz) with pipes and relays between it and the telnet
connection on standard input/output. The door's commands are taken out and 255 255
is one 255; every 255 the program sends is doubled. At the start it sends a NOP and
offers an option (window size) that the door must refuse in the middle of the
transfer; the exit code is the program's, or 3 when that refusal never came."""
import os
import select
import subprocess
import sys

IAC, SB, SE, WILL, WONT, DO, DONT, NOP = 255, 250, 240, 251, 252, 253, 254, 241
NAWS = 31

line_in, line_out = 0, 1
child = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
to_child, from_child = child.stdin.fileno(), child.stdout.fileno()
os.write(line_out, bytes([IAC, NOP, IAC, WILL, NAWS]))

state, command, refused = "data", 0, False


def decode(chunk):
    """The data bytes of what the door sent; its commands are taken out."""
    global state, command, refused
    data = bytearray()
    for b in chunk:
        if state == "data":
            if b == IAC:
                state = "iac"
            else:
                data.append(b)
        elif state == "iac":
            if b == IAC:
                data.append(IAC)
                state = "data"
            elif b in (WILL, WONT, DO, DONT):
                command, state = b, "option"
            elif b == SB:
                state = "sb"
            else:
                state = "data"
        elif state == "option":
            refused = refused or (command == DONT and b == NAWS)
            state = "data"
        elif state == "sb":
            state = "sb-iac" if b == IAC else "sb"
        elif state == "sb-iac":
            state = "data" if b == SE else "sb"
    return bytes(data)


open_in, open_child = True, True
while open_child:
    ready = select.select([line_in] * open_in + [from_child], [], [], 60)[0]
    if not ready:
        break
    if line_in in ready:
        chunk = os.read(line_in, 65536)
        if not chunk:
            open_in = False
            child.stdin.close()
        else:
            try:
                os.write(to_child, decode(chunk))
            except BrokenPipeError:
                open_in = False
    if from_child in ready:
        chunk = os.read(from_child, 65536)
        if not chunk:
            open_child = False
        else:
            os.write(line_out, chunk.replace(b"\xff", b"\xff\xff"))

code = child.wait()
sys.exit(code if code != 0 or refused else 3)
