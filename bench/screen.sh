#!/usr/bin/env bash
# A 4 MiB welcome screen end to end: the time from exec to the offer prompt after it, for a modem
# call of the built binary over a socketpair (COMDEV=fd:N) on a copy of the sample system whose
# caller has no More pauses, with the door's standard output a pipe that the host reads (the
# screen's record) and, beside it, on /dev/null; against the time `cat` of the same file takes to
# reach a reader through a socketpair, its own exec included. The kinds of run alternate and the
# best time of each is compared, the figure least disturbed by other work on a shared machine.
# With OTHER_BUILD_DIR (an earlier build, say), its door runs in the same rounds, for a before
# and after measured side by side.
# Usage: bench/screen.sh BUILD_DIR [ROUNDS] [MIB] [OTHER_BUILD_DIR]
set -euo pipefail
rounds=${2:-7}
mib=${3:-4}
other=${4:+$(cd "$4" && pwd)/zelvan}
source "$(dirname "$0")/lib/samples.bash" "${1:-build}" screen

BENCH_LIB="$(dirname "$0")/lib" python3 - "$build/zelvan" "$work" "$rounds" "$mib" "${other:-}" <<'PY'
import os, select, socket, subprocess, sys, time

sys.path.insert(0, os.environ["BENCH_LIB"])
from call import login_now

door, work, rounds, mib, other = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
screen = os.path.join(work, "DOOR", "ZELWELC")
prompt = b"Do you want to download"

# The welcome screen: lines of 80 bytes, a colour change on every fourth.
text, size, n = [], 0, 0
while size < mib << 20:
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

def cpu_seconds(pid):
    """The process's own time on a processor so far, to the nanosecond."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9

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

def door_run(door, record_read):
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

doors = {"this build": door} | ({"other build": other} if other else {})
runs = {(name, kind): [] for name in doors for kind in ("read", "null")}
cats = []
for _ in range(rounds):
    for name, binary in doors.items():
        runs[name, "read"].append(door_run(binary, True))
        runs[name, "null"].append(door_run(binary, False))
    cats.append(cat_run())
cat = min(cats)
print(f"{size / (1 << 20):.1f} MiB welcome screen, exec to the offer prompt, best of {rounds} "
      "(the door's CPU in that run):")
for name in doors:
    (read, read_cpu), (null, null_cpu) = min(runs[name, "read"]), min(runs[name, "null"])
    print(f"  {name:11}, record read by the host : {read * 1000:8.1f} ms ({read_cpu * 1000:.1f} ms CPU), "
          f"cat / door {cat / read:.3f}")
    print(f"  {name:11}, record on /dev/null     : {null * 1000:8.1f} ms ({null_cpu * 1000:.1f} ms CPU), "
          f"cat / door {cat / null:.3f}")
print(f"  cat of the same file                  : {cat * 1000:8.1f} ms")
ratio = cat / min(runs["this build", "read"])[0]
print(f"this build with the record read / cat (as rates): {ratio:.3f} "
      f"(goal 0.30 or more: {'met' if ratio >= 0.3 else 'NOT met'})")
PY
