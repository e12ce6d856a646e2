#!/usr/bin/env bash
# A 4 MB welcome screen end to end: the time from exec to the offer prompt after it, for a modem
# call of the built binary over a socketpair (COMDEV=fd:N) on a copy of the sample system whose
# caller has no More pauses, with the door's standard output a pipe that the host reads (the
# screen's record) and, beside it, on /dev/null; against the time `cat` of the same file takes to
# reach a reader through a socketpair, its own exec included. The kinds of run alternate and the
# best time of each is compared, the figure least disturbed by other work on a shared machine.
# Usage: bench/screen.sh BUILD_DIR [ROUNDS] [MB]
set -euo pipefail
rounds=${2:-7}
mb=${3:-4}
source "$(dirname "$0")/lib/samples.bash" "${1:-build}" screen

BENCH_LIB="$(dirname "$0")/lib" python3 - "$build/zelvan" "$work" "$rounds" "$mb" <<'PY'
import os, select, socket, subprocess, sys, time

sys.path.insert(0, os.environ["BENCH_LIB"])
from call import cpu_seconds, login_now

door, work, rounds, mb = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
screen = os.path.join(work, "DOOR", "ZELWELC")
prompt = b"Do you want to download"

# The welcome screen: lines of 80 bytes, a colour change on every fourth.
text, size, n = [], 0, 0
while size < mb << 20:
    head = b"Line %06d of the long welcome screen, " % n
    line = b"@X0E" + head + b"w" * 32 + b"\r\n" if n % 4 == 0 else head + b"t" * 36 + b"\r\n"
    text.append(line)
    size += len(line)
    n += 1
with open(screen, "wb") as f:
    f.write(b"".join(text))

users = os.path.join(work, "PCB", "USERS")
with open(users, "r+b") as f:  # the sample caller (record 2) gets no More pauses
    f.seek(400 + 110)
    f.write(b"\0")

env = {"PATH": "/usr/bin:/bin", "DOSDRIVE_C": work}

def drain(fds, done):
    """Reads every descriptor until done(got) holds for the bytes received on each; the bytes."""
    got = {fd: bytearray() for fd in fds}
    open_fds = list(fds)
    while not all(done(fd, got[fd]) for fd in fds):
        if not open_fds:
            sys.exit("the streams ended early: " + ", ".join(repr(bytes(b[-200:])) for b in got.values()))
        for fd in select.select(open_fds, [], [], 20)[0] or sys.exit("no output for 20 s"):
            chunk = os.read(fd, 1 << 20)
            if chunk:
                got[fd] += chunk
            else:
                open_fds.remove(fd)
    return got

def door_run(record_read):
    """Seconds from exec until the caller, and the record when it is read, have the offer prompt."""
    login_now(work)
    ours, line = socket.socketpair()
    record_r, record_w = os.pipe() if record_read else (None, os.open(os.devnull, os.O_WRONLY))
    start = time.perf_counter()
    p = subprocess.Popen([door, "C:\\DOOR\\ZELVAN.CNF", "C:\\PCB"], cwd=os.path.join(work, "DOOR"),
                         env=dict(env, COMDEV=f"fd:{line.fileno()}"), stdin=subprocess.DEVNULL,
                         stdout=record_w, stderr=subprocess.DEVNULL, pass_fds=(line.fileno(),))
    line.close()
    os.close(record_w)
    fds = [ours.fileno()] + ([record_r] if record_read else [])
    got = drain(fds, lambda fd, b: prompt in b[-4096:])
    elapsed = time.perf_counter() - start
    cpu = cpu_seconds(p.pid)
    p.kill()
    p.wait()
    ours.close()
    if record_read:
        os.close(record_r)
    if len(got[fds[0]]) < size * 9 // 10:
        sys.exit(f"the caller got only {len(got[fds[0]])} bytes of the {size}-byte screen")
    return elapsed, cpu

def cat_run():
    ours, near = socket.socketpair()
    start = time.perf_counter()
    p = subprocess.Popen(["cat", screen], stdin=subprocess.DEVNULL, stdout=near)
    near.close()
    drain([ours.fileno()], lambda fd, b: len(b) >= size)
    elapsed = time.perf_counter() - start
    p.wait()
    ours.close()
    return elapsed

runs = {"read": [], "null": [], "cat": []}
for _ in range(rounds):
    runs["read"].append(door_run(True))
    runs["null"].append(door_run(False))
    runs["cat"].append((cat_run(), 0))
(read, read_cpu), (null, null_cpu), (cat, _) = (min(runs[k]) for k in ("read", "null", "cat"))
print(f"{size / 1e6:.1f} MB welcome screen, exec to the offer prompt, best of {rounds} (the door's CPU in that run):")
print(f"  door, record read by the host : {read * 1000:8.1f} ms ({read_cpu * 1000:.0f} ms CPU)")
print(f"  door, record on /dev/null     : {null * 1000:8.1f} ms ({null_cpu * 1000:.0f} ms CPU)")
print(f"  cat of the same file          : {cat * 1000:8.1f} ms")
ratio = cat / read
print(f"door with the record read / cat (as rates): {ratio:.3f} (goal 0.30 or more: {'met' if ratio >= 0.3 else 'NOT met'})")
print(f"door with the record on /dev/null / cat   : {cat / null:.3f}")
PY
