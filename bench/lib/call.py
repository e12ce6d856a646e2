"""What the bench scripts' calls share: the door's own CPU time, reading the caller's side of the
line until a text arrives, a sample caller who has just logged in, and a modem call's start."""
import os
import select
import socket
import subprocess
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of the process itself (its children not counted)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def read_until(sock, text, timeout):
    seen, deadline = b"", time.monotonic() + timeout
    while text not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            sys.exit(f"the door never showed {text!r}; it sent {seen[-300:]!r}")
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit(f"the line closed before {text!r}")
        seen += chunk


def login_now(work):
    """The sample caller logs in now, so that the call has its whole time left."""
    path = os.path.join(work, "PCB", "PCBOARD.SYS")
    with open(path, "rb") as f:
        record = bytearray(f.read())
    now = time.localtime()
    record[52:54] = (now.tm_hour * 60 + now.tm_min).to_bytes(2, "little")  # login minute
    record[56:61] = time.strftime("%H:%M", now).encode()                 # login time
    with open(path, "wb") as f:
        f.write(record)


def start_modem_call(door, work, env):
    """Starts the door on the sample system for a modem call whose line is a socketpair (COMDEV=fd:N),
    with env besides; the caller's end of the line and the door's process."""
    caller, line = socket.socketpair()
    process = subprocess.Popen([door, "C:\\DOOR\\ZELVAN.CNF", "C:\\PCB"], cwd=os.path.join(work, "DOOR"),
                               env=dict(env, COMDEV=f"fd:{line.fileno()}"), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(line.fileno(),))
    line.close()
    return caller, process
