#!/usr/bin/env bash
# Start-up cost of the door: the time from exec to the first prompt of a local call on the sample
# system, and of a modem call whose caller is a socketpair (COMDEV=fd:N), beside the time to exec
# a trivial program (/bin/true) the same way; the ratio of the modem call's to the trivial exec's,
# and the door's peak resident memory at the prompt. Usage: bench/startup.sh BUILD_DIR [RUNS]
set -euo pipefail
runs=${2:-20}
source "$(dirname "$0")/lib/samples.bash" "${1:-build}" bench

BENCH_LIB="$(dirname "$0")/lib" python3 - "$build/zelvan" "$work" "$runs" <<'PY'
import os, subprocess, sys, time

sys.path.insert(0, os.environ["BENCH_LIB"])
from call import login_now, read_until, start_modem_call

door, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
env = dict(os.environ, DOSDRIVE_C=work)
for name in ("COMDEV", "VEXDEBUG", "DSZLOG"):
    env.pop(name, None)
prompt = b"Do you want to download"

def to_first_prompt():
    """Seconds from exec to the prompt's text on the door's standard output, and VmHWM in kB."""
    start = time.perf_counter()
    p = subprocess.Popen([door, "C:\\DOOR\\ZELVAN.CNF", "C:\\PCB", "LOCAL"], cwd=os.path.join(work, "DOOR"),
                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen = b""
    while prompt not in seen:
        chunk = os.read(p.stdout.fileno(), 4096)
        if not chunk:
            sys.exit("the door ended before its first prompt (exit code %s)" % p.wait())
        seen += chunk
    elapsed = time.perf_counter() - start
    with open("/proc/%d/status" % p.pid) as f:
        peak = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
    p.kill()  # the door waits for a key that never comes
    p.wait()
    return elapsed, peak

def modem_to_first_prompt():
    """Seconds from exec to the prompt's text on the caller's end of the socketpair."""
    login_now(work)
    start = time.perf_counter()
    ours, p = start_modem_call(door, work, env)
    read_until(ours, prompt, 20)
    elapsed = time.perf_counter() - start
    p.kill()
    p.wait()
    ours.close()
    return elapsed

def trivial():
    start = time.perf_counter()
    subprocess.run(["/bin/true"], stdin=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

door_times, peaks, true_times, modem_times = [], [], [], []
for _ in range(runs):
    try:
        os.remove(os.path.join(work, "PCB", "CALLER"))
    except FileNotFoundError:
        pass
    t, kb = to_first_prompt()
    door_times.append(t)
    peaks.append(kb)
    true_times.append(trivial())
    modem_times.append(modem_to_first_prompt())

med = lambda xs: sorted(xs)[len(xs) // 2] * 1000
print("exec to first prompt, local call (%d runs): median %.2f ms, best %.2f ms" % (runs, med(door_times), min(door_times) * 1000))
print("exec of /bin/true, same way            : median %.2f ms, best %.2f ms" % (med(true_times), min(true_times) * 1000))
print("exec to first prompt, modem call (%d runs): median %.2f ms, best %.2f ms" % (runs, med(modem_times), min(modem_times) * 1000))
ratio = med(modem_times) / med(true_times)
print("modem call's start-up / bare exec (medians): %.2f (goal 3.00 or less: %s)" % (ratio, "met" if ratio <= 3 else "NOT met"))
print("peak resident memory at the first prompt: %d kB" % max(peaks))
PY
