#!/usr/bin/env bash
# What the door costs while it waits: a modem call of the built binary over a socketpair (COMDEV=fd:3)
# on a copy of the sample system waits at the offer prompt for SECONDS (default 10), once with the
# BIOS driver and once with the interrupt driver, and then waits while a silent protocol driver runs
# (the ZModem batch script replaced by a sleep). For each, the CPU seconds the door process used in
# that time and its wake-ups a second (the times it went to sleep and was woken: its voluntary context
# switches) are printed. With OTHER_BUILD_DIR (an earlier build, say), its door is measured the
# same way in the same run, for a before and after side by side.
# Usage: bench/idle_cpu.sh BUILD_DIR [SECONDS] [OTHER_BUILD_DIR]
set -euo pipefail
seconds=${2:-10}
other=${3:+$(cd "$3" && pwd)}
source "$(dirname "$0")/lib/samples.bash" "${1:-build}" idle

BENCH_LIB="$(dirname "$0")/lib" python3 - "$build" "$work" "$seconds" "${other:-}" <<'EOF'
import os, sys, time

sys.path.insert(0, os.path.join(os.environ["BENCH_LIB"]))
from call import login_now, read_until, start_modem_call

build, work, seconds, other = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
WakeupGoal = 2

def cpu_seconds(pid):
    """The process's own time on a processor so far, to the nanosecond."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9

def wakeups(pid):
    """The times the process has gone to sleep so far (each ends in a wake-up)."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches:"))

def set_driver(driver):
    control = os.path.join(work, "DOOR", "ZELVAN.CNF")
    with open(control, "rb") as f:
        text = f.read()
    end = b"\r\n" if b"\r\n" in text else b"\n"
    lines = text.split(end)
    lines[0] = driver.encode()  # the kit's driver line: BIOS, or I for the interrupt driver
    with open(control, "wb") as f:
        f.write(end.join(lines))

# The silent driver: the ZModem batch script sleeps a little longer than the measurement.
script = os.path.join(work, "DOOR", "ZELVANZ.BAT")
with open(script, "rb") as f:
    zmodem_script = f.read()
silent_script = f"# A protocol driver that sends nothing and says nothing for a while.\nsleep {seconds + 2}\n".encode()

def measure(door):
    """CPU seconds, wake-ups and wall seconds of the door over the measured wait."""
    before = cpu_seconds(door.pid), wakeups(door.pid), time.monotonic()
    time.sleep(seconds)
    after = cpu_seconds(door.pid), wakeups(door.pid), time.monotonic()
    return tuple(a - b for a, b in zip(after, before))

# Every call starts from the sample's host files: a call that ends in a hang-up blanks the caller.
host_files = {}
for name in ("PCBOARD.SYS", "USERS"):
    with open(os.path.join(work, "PCB", name), "rb") as f:
        host_files[name] = f.read()

def call(binary, driver, silent_driver):
    for name, data in host_files.items():
        with open(os.path.join(work, "PCB", name), "wb") as f:
            f.write(data)
    login_now(work)
    set_driver(driver)
    env = {"PATH": "/usr/bin:/bin", "DOSDRIVE_C": work}
    if silent_driver:
        comspec = os.path.join(work, "COMMAND")  # COMSPEC holds 50 characters: a short link
        if os.path.islink(comspec):
            os.remove(comspec)
        os.symlink(os.path.realpath(os.path.join(os.path.dirname(binary), "jastek-command")), comspec)
        env |= {"COMSPEC": comspec, "DSZLOG": os.path.join(work, "PCB", "DSZLOG.TXT")}
    with open(script, "wb") as f:
        f.write(silent_script if silent_driver else zmodem_script)
    ours, door = start_modem_call(binary, work, env)
    try:
        read_until(ours, b"Do you want to download", 20)
        if silent_driver:
            ours.sendall(b"\r")
            for prompt, answer in ((b"Protocol Choice? ", b"Z\r"), (b"(Enter)=continue? ", b"\r"),
                                   (b"aborts transfer", None)):
                read_until(ours, prompt, 20)
                if answer:
                    ours.sendall(answer)
        time.sleep(0.5)  # the prompt's hint and the drawing settle, or the driver starts
        cpu, woken, wall = measure(door)
        ours.close()  # the caller hangs up: the door ends its call
        door.wait(30)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
    return cpu, woken, wall

builds = {"this build": os.path.join(build, "zelvan")} | ({"other build": os.path.join(other, "zelvan")} if other else {})
for what, driver, silent in (("at the prompt, BIOS driver", "BIOS", False),
                             ("at the prompt, interrupt driver", "INTERRUPT", False),
                             ("while a silent driver runs", "INTERRUPT", True)):
    for name, binary in builds.items():
        cpu, woken, wall = call(binary, driver, silent)
        rate = woken / wall
        print(f"{name:11} {what:31}: {cpu * 1000:7.2f} ms CPU in {wall:5.2f} s ({100 * cpu / wall:.3f} % of one core), "
              f"{rate:6.1f} wake-ups a second (goal {WakeupGoal} or fewer: {'met' if rate <= WakeupGoal else 'NOT met'})")
EOF
