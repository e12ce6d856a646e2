#!/usr/bin/env bash
# A 64 MiB ZModem download through the door beside the same sz command sent straight to rz. Each
# round runs a modem call of the built binary over a socketpair (COMDEV=fd:3) on a copy of the
# sample system, the caller's rz on the other end, the sample ZELVANZ.BAT running sz through
# jastek-command; then the same call on a telnet line (COMTELNET=ON), so that the door relays the
# driver's descriptor 3 through the escaping; then sz -vv --zmodem alone over a fresh socketpair to
# rz, its messages into a file as the script keeps them. In every case the caller's rz sits behind
# the same relay (bench/lib/telnet_relay.py) with pipes between it and the socket: on the telnet
# line it speaks telnet, on the others (--plain) it copies untouched, so that the ratios measure the
# door and its relay, not the hop a telnet client adds on the caller's side. The rounds alternate;
# the medians of the transfer times, their ratios and the door's own CPU seconds (its children not
# counted) are printed.
# Usage: bench/download.sh BUILD_DIR [ROUNDS] [MIB]
set -euo pipefail
rounds=${2:-3}
mib=${3:-64}
source "$(dirname "$0")/lib/samples.bash" "${1:-build}" download

head -c $((mib << 20)) /dev/urandom >"$work/FILES/SAMPLE.TXT"
BENCH_LIB="$(dirname "$0")/lib" python3 - "$build" "$work" "$rounds" <<'PY'
import os, shutil, socket, subprocess, sys, time

sys.path.insert(0, os.environ["BENCH_LIB"])
from call import cpu_seconds, login_now, read_until, start_modem_call

build, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
offered = os.path.join(work, "FILES", "SAMPLE.TXT")
recv = os.path.join(work, "RECV")

users = os.path.join(work, "PCB", "USERS")
with open(users, "rb") as f:
    sample_users = f.read()

def fresh_recv():
    shutil.rmtree(recv, ignore_errors=True)
    os.mkdir(recv)

relay = os.path.abspath(os.path.join(os.environ["BENCH_LIB"], "telnet_relay.py"))

def receive(sock, telnet=False):
    """Runs rz on the caller's end behind the relay (speaking telnet on a telnet line) until it ends; the seconds it took."""
    sock.setblocking(True)
    start = time.perf_counter()
    subprocess.run([sys.executable, relay] + ([] if telnet else ["--plain"]) + ["rz", "-q"], stdin=sock, stdout=sock, stderr=subprocess.DEVNULL, cwd=recv, check=True)
    took = time.perf_counter() - start
    if os.path.getsize(os.path.join(recv, "SAMPLE.TXT")) != os.path.getsize(offered):
        sys.exit("the file did not arrive whole")
    return took

# COMSPEC holds 50 characters: the command processor by a short link in the work folder.
comspec = os.path.join(work, "COMMAND")
if not os.path.islink(comspec):
    os.symlink(os.path.realpath(os.path.join(build, "jastek-command")), comspec)

def through_door(telnet=False):
    fresh_recv()
    login_now(work)
    with open(users, "wb") as f:  # the caller's counters as the sample has them, every round alike
        f.write(sample_users)
    env = dict(os.environ, DOSDRIVE_C=work, COMSPEC=comspec, DSZLOG=os.path.join(work, "PCB", "DSZLOG.TXT"),
               COMTELNET="ON" if telnet else "OFF")
    caller, door = start_modem_call(os.path.join(build, "zelvan"), work, env)
    for prompt, answer in ((b"Do you want to download", b"\r"), (b"Protocol Choice? ", b"Z\r"),
                           (b"(Enter)=continue? ", b"\r"), (b"aborts transfer", None)):
        read_until(caller, prompt, 30)
        if answer:
            caller.sendall(answer + b"\0" if telnet else answer)  # a telnet client sends CR NUL
    start = time.perf_counter()
    took = receive(caller, telnet)
    read_until(caller, b"Completed using Z", 30)
    to_result = time.perf_counter() - start
    cpu = cpu_seconds(door.pid)
    caller.close()
    if door.wait(timeout=60) != 0:
        sys.exit("the door did not end with 0")
    return took, to_result, cpu

def straight():
    fresh_recv()
    caller, line = socket.socketpair()
    # Its messages go to a file, as the sample script keeps them.
    sz = subprocess.Popen(["sz", "-vv", "--zmodem", "--", offered], stdin=line, stdout=line,
                          stderr=open(os.path.join(work, "sz-report"), "wb"))
    line.close()
    took = receive(caller)
    sz.wait()
    caller.close()
    return took

door_times, results, cpus, direct_times, telnet_times, telnet_cpus = [], [], [], [], [], []
for _ in range(rounds):
    t, result, cpu = through_door()
    door_times.append(t)
    results.append(result)
    cpus.append(cpu)
    t, _, cpu = through_door(telnet=True)
    telnet_times.append(t)
    telnet_cpus.append(cpu)
    direct_times.append(straight())

med = lambda xs: sorted(xs)[len(xs) // 2]
mib = os.path.getsize(offered) / (1 << 20)
print(f"{mib:.0f} MiB ZModem, {rounds} interleaved rounds")
print(f"through the door : median {med(door_times):.3f} s  (rounds {', '.join(f'{x:.3f}' for x in door_times)})")
print(f"  to the result line shown to the caller: median {med(results):.3f} s")
print(f"sz straight to rz: median {med(direct_times):.3f} s  (rounds {', '.join(f'{x:.3f}' for x in direct_times)})")
print(f"ratio door / straight: {med(door_times) / med(direct_times):.3f}")
print(f"door's own CPU seconds per call: median {med(cpus):.3f} (rounds {', '.join(f'{x:.2f}' for x in cpus)})")
print(f"through the door on a telnet line: median {med(telnet_times):.3f} s  (rounds {', '.join(f'{x:.3f}' for x in telnet_times)})")
print(f"  door's own CPU seconds: median {med(telnet_cpus):.3f} (rounds {', '.join(f'{x:.2f}' for x in telnet_cpus)})")
print(f"ratio telnet relay / plain socketpair: {med(telnet_times) / med(door_times):.3f} (goal under 1.10)")
PY
