#!/usr/bin/env python3
"""Runs the examples of a document as written, for the tests: every indented
block of a text file (four blanks) and every .nf/.fi block of a manual page is
either run, with the host and the caller it needs played here, or named in
NOT_RUN with the reason. The installed door is the build's, installed under a
short scratch root R, and the example's own paths are taken as paths under R:
/usr/local, /srv/bbs, /etc, /run and ~ (HOME) lie in R; the examples' ports become
free ones, %H the handle 5 and a serial device a pty standing in for it.

usage: doc_examples.py SOURCE_DIR BUILD_DIR DOCUMENT

Prints one line per example ("ran", "not run" with the reason, or "FAILED" with
what went wrong) and exits 1 when one failed or none was found."""
import fcntl
import os
import re
import select
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import struct
import termios
import time
import tty

OFFER = b"Do you want to download SAMPLE.TXT?"
SAMPLE = "SAMPLE.TXT"

# Blocks that are no command to run here, by their first line, with the reason.
NOT_RUN = {
    "make demo": "the make targets: make demo runs in MakeDemo, make test is this suite, make install in "
                 "Installed",
    "make install": "make install runs in Installed (cmake --install, staged)",
    "zelvan CONFIG_FILE SYSTEM_DIR [LOCAL | mode]": "the synopsis, not a command",
    "door/ ": "the source tree's layout, not a command",
    "DIRECTORY,PATTERN,LEVEL,PASSWORD": "a record's format, not a command",
    "#!/bin/sh": "a fragment of a protocol script; the sample scripts it stands for run in test_samples",
    "tools/callbench/zelvan-callbench": "runs from the source tree in "
                                        "CallBench.ProgramsNamedRelativeToTheSourceTree",
}


def blocks_of_text(text):
    """(line number, lines) of each block: lines indented by exactly four blanks first, more after."""
    found, block, start = [], [], 0
    lines = text.split("\n")
    for number, line in enumerate(lines, 1):
        indented = line.startswith("    ") and (block or line[4:5] not in (" ", ""))
        if indented:
            if not block:
                start = number
            block.append(line[4:])
        elif line.strip() == "" and block and number < len(lines) and lines[number].startswith("    "):
            block.append("")
        elif block:
            found.append((start, block))
            block = []
    return found


def blocks_of_manual(text):
    found, block, start = [], None, 0
    for number, line in enumerate(text.split("\n"), 1):
        if line == ".nf":
            block, start = [], number + 1
        elif line == ".fi" and block is not None:
            found.append((start, [re.sub(r"\\e", "\\\\", l.replace("\\-", "-")) for l in block]))
            block = None
        elif block is not None:
            block.append(line)
    return found


def examples(block):
    """A block of files ("# /path" headers) is one example; otherwise each paragraph is one."""
    if block[0].startswith("# /"):
        return [block]
    out, current = [], []
    for line in block + [""]:
        if line == "":
            if current:
                out.append(current)
            current = []
        else:
            current.append(line)
    return out


class Peer:
    """The caller's end: what it received, waits for text, sends keys."""

    def __init__(self, fd):
        self.fd, self.seen, self.mark = fd, b"", 0

    def wait(self, text, seconds=20):
        end = time.monotonic() + seconds
        while text not in self.seen[self.mark:]:
            left = end - time.monotonic()
            if left <= 0 or not self.read(left):
                return False
        self.mark = self.seen.index(text, self.mark) + len(text)
        return True

    def read(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        self.seen += data
        return bool(data)

    def drain(self, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.read(end - time.monotonic()):
            pass

    def send(self, keys):
        os.write(self.fd, keys)


def take_terminal():
    """In the child: the pty on its standard input becomes its controlling terminal."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def pty_pair():
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return master, slave


class Run:
    def __init__(self, source, build):
        self.source, self.build = source, build
        self.root = tempfile.mkdtemp(prefix="zd", dir="/tmp")
        subprocess.run(["cmake", "--install", build, "--prefix", self.root + "/usr/local"], check=True,
                       stdout=subprocess.DEVNULL)
        os.makedirs(self.root + "/home")
        self.env = {"PATH": self.root + "/usr/local/bin:/usr/bin:/bin", "HOME": self.root + "/home",
                    "TERM": "xterm", "LANG": "C.UTF-8"}
        self.setup = []  # the document's lay-out commands, run again before each call
        self.files = {}

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def local(self, text, ports):
        """The example's paths under the scratch root, its ports free ones."""
        for old, new in ports.items():
            text = text.replace(old, new)
        text = re.sub(r"(?<![\w.])/(srv|etc|run)/", self.root + r"/\1/", text)
        text = text.replace("/usr/local", self.root + "/usr/local").replace("%H", "5")
        return text

    def lay_out(self, handle="-1"):
        shutil.rmtree(self.root + "/srv", ignore_errors=True)
        for node in ("NODE1", "NODE2"):
            os.makedirs(self.root + "/srv/bbs/" + node)
        os.makedirs(self.root + "/run/bbs", exist_ok=True)
        commands = self.setup or ["cp -r /usr/local/share/zelvan/samples/. /srv/bbs",
                                  "python3 /srv/bbs/make_users.py --now /srv/bbs"]
        for command in commands:
            subprocess.run(["/bin/sh", "-c", self.local(command, {})], env=self.env, check=True)
        for node in ("NODE1", "NODE2"):
            drop = self.root + "/srv/bbs/" + node + "/"
            with open(drop + "DOOR32.SYS", "w") as f:
                f.write("\r\n".join(["2" if handle != "-1" else "0", handle, "38400", "Host 1.0", "7",
                                     "Jane Roe", "JR", "40", "45", "1", "1"]))
            with open(drop + "DOOR.SYS", "w") as f:
                f.write("\r\n".join(["COM1:", "19200", "8", "1", "19200", "Y", "N", "N", "Y", "Jane Roe",
                                     "Paris", "555", "555", "SECRET", "20", "3", "12/19/26", "1800", "30",
                                     "GR"]) + "\r\n")

    def start(self, command, stdin=None, stdout=None, handle=None, terminal=False):
        """The command with /bin/sh; `handle`, when given, becomes its descriptor 5."""
        argv = ["/bin/sh", "-c", command]
        pass_fds = ()
        if handle is not None:
            argv = [sys.executable, "-c", "import os, sys\nn = int(sys.argv[1])\n"
                    "if n != 5:\n os.dup2(n, 5)\n os.close(n)\n"
                    "os.execv('/bin/sh', ['sh', '-c', sys.argv[2]])", str(handle), command]
            pass_fds = (handle,)
        log = open(self.root + "/host.log", "ab")
        return subprocess.Popen(argv, env=self.env, stdin=stdin if stdin is not None else subprocess.DEVNULL,
                                stdout=stdout if stdout is not None else log,
                                stderr=stdout if terminal else log, pass_fds=pass_fds, start_new_session=True,
                                preexec_fn=take_terminal if terminal else None)


def ended(process, seconds=30):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        process.wait()
        return None


def declines(peer, process, what):
    """The caller (or the sysop) answers N at the offer; the door ends with exit code 0."""
    if not peer.wait(OFFER):
        return what + ": no offer; saw " + repr(peer.seen[-300:])
    peer.send(b"N\r")
    peer.drain(3)
    code = ended(process)
    return None if code == 0 else "{}: exit code {}; saw {}".format(what, code, repr(peer.seen[-300:]))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return str(port)


def run_on_terminal(run, command, keys=None):
    """The door (or bridge) with a pty as its three streams: the caller's terminal or the sysop's."""
    master, slave = pty_pair()
    process = run.start(command, stdin=slave, stdout=slave, terminal=True)
    os.close(slave)
    peer = Peer(master)
    try:
        if keys is None:
            return declines(peer, process, "on a pty")
        for prompt, answer in keys:
            if not peer.wait(prompt):
                return "no {!r}; saw {!r}".format(prompt, peer.seen[-300:])
            peer.send(answer)
        peer.drain(3)
        code = ended(process)
        return None if code == 0 else "exit code {}".format(code)
    finally:
        os.close(master)


def run_with_socket(run, command, telnet):
    """A host that accepted the caller's connection and hands the socket over as descriptor 5."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    client, peer = client_of(run, port, telnet)
    conn, _ = listener.accept()
    listener.close()
    process = run.start(command, handle=conn.fileno())
    conn.close()
    try:
        return declines(peer, process, "telnet caller" if telnet else "socket caller")
    finally:
        finish_client(client)


def client_of(run, port, telnet):
    """The real telnet client on a pty, or a plain socket."""
    if telnet:
        master, slave = pty_pair()
        client = subprocess.Popen(["telnet", "127.0.0.1", str(port)], stdin=slave, stdout=slave, stderr=slave,
                                  start_new_session=True)
        os.close(slave)
        return client, Peer(master)
    s = socket.create_connection(("127.0.0.1", port))
    return s, Peer(s.fileno())


def finish_client(client):
    if isinstance(client, subprocess.Popen):
        try:
            client.wait(timeout=5)
        except subprocess.TimeoutExpired:
            client.kill()
            client.wait()
    else:
        client.close()


def run_connect_back(run, command, family, address):
    listener = socket.socket(family)
    listener.bind(address)
    listener.listen(1)
    process = run.start(command)
    listener.settimeout(20)
    try:
        conn, _ = listener.accept()
    except socket.timeout:
        ended(process, 1)
        return "the door never connected"
    finally:
        listener.close()
    try:
        return declines(Peer(conn.fileno()), process, "connect-back caller")
    finally:
        conn.close()


def run_serial(run, command, device):
    master, slave = pty_pair()
    tty.setraw(slave)
    process = run.start(command.replace(device, os.ttyname(slave)))
    try:
        return declines(Peer(master), process, "caller on the serial line")
    finally:
        os.close(slave)
        os.close(master)


def run_native_download(run, command):
    """The caller on a plain socket takes the offer with ZModem and (G)oodbye; rz receives it. The
    bridge makes the hang-up file as the door ends the call."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    caller = socket.create_connection(listener.getsockname())
    conn, _ = listener.accept()
    listener.close()
    process = run.start(command, handle=conn.fileno())
    conn.close()
    peer = Peer(caller.fileno())
    for prompt, answer in ((OFFER, b"\r"), (b"Protocol Choice? ", b"Z\r"), (b"(Enter)=continue? ", b"G\r"),
                           (b"(Ctrl-K) aborts transfer", None)):
        if not peer.wait(prompt):
            return "no {!r}; saw {!r}".format(prompt, peer.seen[-300:])
        if answer:
            peer.send(answer)
    received = run.root + "/recv"
    os.makedirs(received, exist_ok=True)
    rz = subprocess.run(["rz", "-b", "-E"], cwd=received, stdin=caller.fileno(), stdout=caller.fileno(),
                        stderr=subprocess.DEVNULL, timeout=60)
    peer.drain(5)
    code = ended(process)
    caller.close()
    with open(run.root + "/srv/bbs/FILES/" + SAMPLE, "rb") as f:
        offered = f.read()
    got = open(received + "/" + SAMPLE, "rb").read() if os.path.exists(received + "/" + SAMPLE) else b""
    hang_up = re.search(r"--hang-up-file (\S+)", command).group(1)
    if rz.returncode != 0 or got != offered:
        return "rz ended with {}, {} of {} bytes".format(rz.returncode, len(got), len(offered))
    if code != 0 or not os.path.exists(hang_up):
        return "exit code {}, hang-up file {}".format(code, "made" if os.path.exists(hang_up) else "missing")
    return None


def unit_fields(text):
    fields = {}
    for line in text:
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            fields.setdefault(key.strip(), []).append(value.strip())
    return fields


def run_inetd(run, program, port):
    """An inetd-style listener (systemd-socket-activate --accept --inetd) and the real telnet client."""
    listener = subprocess.Popen(["systemd-socket-activate", "-l", "127.0.0.1:" + port, "-a", "--inetd"]
                                + program, env=run.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
    try:
        for _ in range(200):  # until the listener has the port
            try:
                probe = socket.socket()
                probe.bind(("127.0.0.1", int(port)))
                probe.close()
                time.sleep(0.05)
            except OSError:
                break
        client, peer = client_of(run, port, True)
        if not peer.wait(OFFER):
            return "telnet caller: no offer; saw " + repr(peer.seen[-300:])
        peer.send(b"N\r")
        peer.drain(5)
        finish_client(client)
        if b"Connection closed by foreign host" not in peer.seen:
            return "the call did not end: " + repr(peer.seen[-200:])
        return None
    finally:
        os.killpg(listener.pid, 15)
        listener.wait()


def run_files(run, block, ports):
    """Unit files or an xinetd entry and its script: written, then run as the listener would."""
    run.lay_out()
    files, name = {}, None
    for line in block:
        if line.startswith("# /"):
            name = line[2:]
            files[name] = []
        else:
            files[name].append(line)
    for name, lines in files.items():
        path = run.local(name, ports)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(run.local("\n".join(lines), ports) + "\n")
        run.files[os.path.basename(name)] = lines
    service = next((lines for name, lines in files.items() if name.endswith("@.service")), None)
    entry = next((lines for name, lines in files.items() if "/xinetd.d/" in name), None)
    if service is not None:
        socket_unit = run.files.get("zelvan.socket", [])
        fields, listen = unit_fields(service), unit_fields(socket_unit)
        if listen.get("Accept") != ["yes"]:
            return "the socket unit does not accept each connection"
        env = [assignment for value in fields.get("Environment", []) for assignment in shlex.split(value)]
        unescape = lambda text: run.local(text.replace("\\\\", "\\"), ports)
        script = "cd {} && {} && exec env {} {}".format(
            shlex.quote(run.local(fields["WorkingDirectory"][0], ports)),
            unescape(fields["ExecStartPre"][0]), " ".join(shlex.quote(run.local(a, ports)) for a in env),
            " ".join(shlex.quote(word) for word in unescape(fields["ExecStart"][0]).split()))
        return run_inetd(run, ["/bin/sh", "-c", script], run.local(listen["ListenStream"][0], ports))
    if entry is not None:
        fields = unit_fields(entry)
        program = [fields["server"][0]] + [run.local(a, ports) for a in fields["server_args"][0].split()]
        return run_inetd(run, program, run.local(fields["port"][0], ports))
    return "no service in " + ", ".join(files)


def classify_and_run(run, lines):
    """(kind, failure or None), or ("not run", reason)."""
    first = lines[0].strip()
    for start, reason in NOT_RUN.items():
        if first.startswith(start):
            return "not run", reason
    text = "\n".join(lines)
    ports = {"5001": free_port(), "2323": free_port()}
    if first.startswith("# /"):
        return "host files", run_files(run, lines, ports)
    command = run.local(text, ports)
    if re.match(r"cp -r \S+samples/?\.? /srv/bbs$", first) or \
            first.startswith("python3 /srv/bbs/make_users.py"):
        run.setup.append(text)
        run.lay_out()
        return "lay-out", None
    socket_handle = "zelvan-bridge" in text and "--line" not in text and "--local" not in text and \
        "DOOR32.SYS" in text and "COMDEV=" not in text and "hangup" not in text
    run.lay_out("5" if socket_handle else "-1")
    if socket_handle:
        return "DOOR32.SYS socket handle 5", run_with_socket(run, command, False)
    if "zelvan-callbench" in text:
        return "bench on a pty", run_on_terminal(run, command)
    if " LOCAL" in text or "--local" in text:
        keys = [(OFFER, b"\r"), (b"Protocol Choice? ", b"Z\r"), (b"(Enter)=continue? ", b"\r")]
        failure = run_on_terminal(run, command, keys)
        if failure is None and " LOCAL" in text:
            downloads = run.root + "/home/zelvan-downloads/" + SAMPLE
            if not os.path.exists(downloads):
                failure = "the local download is not in " + downloads
        return "local call on a pty", failure
    if "--line fd:%H" in text:
        return "socket handle, download and hang-up file", run_native_download(run, command)
    if "COMDEV=fd:5" in text:
        return "socket on descriptor 5", run_with_socket(run, command, "COMTELNET=ON" in text)
    if "COMDEV=stdio" in text or "--line stdio" in text:
        return "caller on a pty", run_on_terminal(run, command)
    if "COMDEV=tcp:" in text:
        address = ("127.0.0.1", int(ports["5001"]))
        return "connect-back tcp", run_connect_back(run, command, socket.AF_INET, address)
    if "COMDEV=unix:" in text:
        path = re.search(r"COMDEV=unix:(\S+)", command).group(1)
        return "connect-back unix", run_connect_back(run, command, socket.AF_UNIX, path)
    device = re.search(r"COMDEV=(/dev/tty\w+)", text)
    if device:
        return "serial line (a pty)", run_serial(run, command, device.group(1))
    if "zelvan-bridge" in text:
        return "caller on a pty (DOOR32.SYS handle -1)", run_on_terminal(run, command)
    return "unknown", "no way to run it here"


def main():
    source, build, document = sys.argv[1:4]
    with open(document, encoding="utf-8") as f:
        text = f.read()
    blocks = blocks_of_manual(text) if re.search(r"\.\d$", document) else blocks_of_text(text)
    run = Run(source, build)
    failed, count = False, 0
    try:
        for number, block in blocks:
            for lines in examples(block):
                count += 1
                kind, failure = classify_and_run(run, lines)
                where = "{}:{}".format(os.path.basename(document), number)
                if kind == "not run":
                    print("{} not run: {} ({})".format(where, lines[0].strip(), failure))
                elif failure:
                    failed = True
                    print("{} FAILED ({}): {}\n    {}".format(where, kind, failure, "\n    ".join(lines)))
                else:
                    print("{} ran ({}): {}".format(where, kind, lines[0].strip()))
    finally:
        run.close()
    if count == 0:
        print("no examples found in " + document)
    return 1 if failed or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
