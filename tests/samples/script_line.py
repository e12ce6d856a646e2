#!/usr/bin/env python3
"""Runs a sample protocol script as the door runs it, for the tests: the caller's
line is descriptor 3 (a socket pair), the script's standard error is the door's
transfer window (written to WINDOW), and the caller's receiver (the command after
--) runs on the other end of the line in the folder RECV, through a relay that
may turn every LF the script sends into CR LF (--crlf, as some hosts do) or hold
the line to a number of bytes a second (--rate N).

usage: script_line.py [--crlf] [--rate N] SCRIPT FILE WINDOW RECV -- RECEIVER...

Prints "script N receiver N line closed|line held" and, on a line of its own, the
seconds the script ran; exits 0. "line closed": nothing the script started still
holds the line a second after it ended."""
import os
import select
import socket
import subprocess
import sys
import time

# The descriptor the line waits on while the script starts (not 3, which it becomes).
LineHeld = 9


def take_arguments(argv):
    crlf, rate = False, 0
    while argv[0].startswith("--"):
        if argv[0] == "--crlf":
            crlf = True
            argv = argv[1:]
        elif argv[0] == "--rate":
            rate = int(argv[1])
            argv = argv[2:]
    split = argv.index("--")
    script, file, window, recv = argv[:split]
    return crlf, rate, script, file, window, recv, argv[split + 1:]


def relay(script_end, receiver_end, crlf, rate):
    """Bytes both ways until the script's end of the line closes; what the script sends after the
    receiver has ended is dropped."""
    started, sent = time.monotonic(), 0
    ends = [script_end, receiver_end]
    for end in ends:
        end.setblocking(False)
    while True:
        ready, _, _ = select.select(ends, [], [])
        if script_end in ready:
            try:
                data = script_end.recv(1024 if rate else 65536)
            except BlockingIOError:
                data = None
            if data == b"":
                return
            if data and receiver_end in ends:
                if crlf:
                    data = data.replace(b"\n", b"\r\n")
                try:
                    receiver_end.setblocking(True)
                    receiver_end.sendall(data)
                    receiver_end.setblocking(False)
                except OSError:
                    ends.remove(receiver_end)
                sent += len(data)
                if rate:
                    time.sleep(max(0.0, started + sent / rate - time.monotonic()))
        if receiver_end in ready and receiver_end in ends:
            try:
                data = receiver_end.recv(65536)
            except BlockingIOError:
                data = None
            except ConnectionResetError:
                data = b""
            if data == b"":
                ends.remove(receiver_end)
            elif data:
                script_end.setblocking(True)
                script_end.sendall(data)
                script_end.setblocking(False)


def main():
    crlf, rate, script, file, window, recv, receiver_command = take_arguments(sys.argv[1:])
    line, door_end = socket.socketpair()
    caller, receiver_end = socket.socketpair()
    os.makedirs(recv, exist_ok=True)
    receiver = subprocess.Popen(receiver_command, cwd=recv, stdin=caller.fileno(), stdout=caller.fileno(),
                                stderr=open(os.path.join(recv, "..", "RECEIVER.err"), "wb"))
    caller.close()
    with open(window, "wb") as shown:
        # Descriptor 3 is the line in the script, as the door hands it over.
        os.dup2(door_end.fileno(), LineHeld)
        door_end.close()
        script_run = subprocess.Popen(
            ["/bin/sh", "-c", 'exec 3<&{0} {0}<&-; exec /bin/sh "$@"'.format(LineHeld), "sh", script,
             "1", "2400", file, "2400", "2400"], stdout=shown, stderr=shown, pass_fds=(LineHeld,))
        os.close(LineHeld)
        started = time.monotonic()
        relay(line, receiver_end, crlf, rate)
        script_code = script_run.wait()
        took = time.monotonic() - started
    receiver_end.close()
    try:
        receiver_code = receiver.wait(timeout=10)
    except subprocess.TimeoutExpired:
        receiver.kill()
        receiver_code = receiver.wait()
    line.setblocking(True)
    line.settimeout(1.0)
    try:
        while line.recv(65536):
            pass
        closed = "line closed"
    except (socket.timeout, ConnectionResetError):
        closed = "line held"
    print("script {} receiver {} {}\n{:.1f}".format(script_code, receiver_code, closed, took))


if __name__ == "__main__":
    main()
