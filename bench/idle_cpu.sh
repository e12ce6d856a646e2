#!/usr/bin/env bash
# CPU the door burns while it waits: a modem call of the built binary over a socketpair (COMDEV=fd:3)
# on a copy of the sample system waits at the offer prompt for SECONDS (default 10); the CPU seconds
# the door process used in that time are printed beside the wall time, once with the BIOS driver and
# once with the interrupt driver. Usage: bench/idle_cpu.sh BUILD_DIR [SECONDS]
set -euo pipefail
seconds=${2:-10}
source "$(dirname "$0")/lib/samples.bash" "${1:-build}" idle

BENCH_LIB="$(dirname "$0")/lib" python3 - "$build/zelvan" "$work" "$seconds" <<'EOF'
import os, select, sys, time

sys.path.insert(0, os.path.join(os.environ["BENCH_LIB"]))
from call import cpu_seconds, login_now, read_until, start_modem_call

binary, work, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])

def idle_call(driver):
    login_now(work)
    control = os.path.join(work, "DOOR", "ZELVAN.CNF")
    with open(control, "rb") as f:
        text = f.read()
    end = b"\r\n" if b"\r\n" in text else b"\n"
    lines = text.split(end)
    lines[0] = driver.encode()  # the kit's driver line: BIOS, or I for the interrupt driver
    with open(control, "wb") as f:
        f.write(end.join(lines))
    ours, door = start_modem_call(binary, work, {"PATH": "/usr/bin:/bin", "DOSDRIVE_C": work})
    try:
        read_until(ours, b"Do you want to download", 20)
        time.sleep(0.5)  # the prompt's hint and the drawing settle
        cpu_before, wall_before = cpu_seconds(door.pid), time.monotonic()
        time.sleep(seconds)
        cpu, wall = cpu_seconds(door.pid) - cpu_before, time.monotonic() - wall_before
        ours.sendall(b"N\r")
        deadline = time.monotonic() + 20
        while door.poll() is None and time.monotonic() < deadline:  # keep reading so the door can finish
            if select.select([ours], [], [], 0.1)[0] and not ours.recv(65536):
                break
        door.wait(20)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
    print(f"{driver:9} driver: {cpu:6.3f} s CPU in {wall:6.2f} s waiting at the prompt "
          f"({100 * cpu / wall:.2f} % of one core)")

for driver in ("BIOS", "INTERRUPT"):
    idle_call(driver)
EOF
