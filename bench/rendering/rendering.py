#!/usr/bin/python3
"""Frame times of a heavier page in the shell, with each hardware-acceleration
choice, printed.

The shell as config/settings.h makes it, and the same shell built with the
other choice (build_other.sh), take turns under one Xvfb of their own. Each
run's stand-in server serves ecole.html, a school application's page (a table
of 3,000 pupils under a sticky header, cards that change with CSS transitions,
a scroll driven from script), announces it, and receives the page's
requestAnimationFrame intervals over 10 s of scrolling. It also notes the
processor time the shell's process tree took meanwhile.

Usage: bench/rendering/rendering.py BUILD_DIR [RUNS]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tests" / "e2e"))
try:
    from desktop import Xvfb
    from shell import Layout, Shell
except ImportError as missing:
    sys.exit(f"the end-to-end helpers do not load ({missing}); "
             "Debian's /usr/bin/python3 has the python3-xlib they need")

# A frame at 60 Hz; an interval longer than 1.5 of these missed one or more.
FRAME_MS = 1000 / 60
RUN_BOUND_S = 90

SERVER = r'''#!/usr/bin/python3
import http.server, json, os, sys, threading, time
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = open(os.environ["RENDERING_PAGE"], "rb").read()
TICK_MS = 1000 / os.sysconf("SC_CLK_TCK")

def shell_pid():
    """The shell: the farthest ancestor called coquille (the process that
    watches over the server is a fork of the shell and bears its name)."""
    pid, shell = os.getppid(), None
    while pid > 1:
        with open(f"/proc/{pid}/comm") as f:
            if f.read().strip() == "coquille":
                shell = pid
        with open(f"/proc/{pid}/stat") as f:
            pid = int(f.read().rsplit(")", 1)[1].split()[1])
    if shell is None:
        sys.exit("no shell above the server")
    return shell

def tree_cpu_ms(root):
    """Processor time used so far by the shell's processes, this one left out."""
    stats = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stats[int(entry)] = f.read().rsplit(")", 1)[1].split()
            except OSError:
                pass
    total, todo = 0.0, [root]
    while todo:
        pid = todo.pop()
        if pid != os.getpid() and pid in stats:
            total += (int(stats[pid][11]) + int(stats[pid][12])) * TICK_MS
        todo.extend(child for child, fields in stats.items() if int(fields[1]) == pid)
    return total

SHELL = shell_pid()
start = {}

class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/start":
            start.update(cpu=tree_cpu_ms(SHELL), at=time.monotonic())
            body = b""
        else:
            body = PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        frames = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        report = {"frames": frames}
        if start:
            report["cpu_percent"] = ((tree_cpu_ms(SHELL) - start["cpu"])
                                     / ((time.monotonic() - start["at"]) * 1000) * 100)
        with open(os.path.join(ROOT, "frames.json.part"), "w") as f:
            json.dump(report, f)
        os.rename(os.path.join(ROOT, "frames.json.part"), os.path.join(ROOT, "frames.json"))
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
threading.Thread(target=server.serve_forever, daemon=True).start()
os.write(1, (json.dumps({"url": f"http://127.0.0.1:{server.server_address[1]}/"}) + "\n").encode())
sys.stdin.buffer.read()
'''


def one_run(program, xvfb):
    """The page's report from one run of the program."""
    with tempfile.TemporaryDirectory() as folder:
        layout = Layout(folder, program)
        layout.place_server(SERVER)
        layout.env["RENDERING_PAGE"] = str(HERE / "ecole.html")
        report = layout.root / "frames.json"
        shell = Shell(layout, xvfb)
        try:
            deadline = time.monotonic() + RUN_BOUND_S
            while not report.exists():
                if shell.process.poll() is not None or time.monotonic() > deadline:
                    sys.exit(f"no frame times from {program} within {RUN_BOUND_S} s:\n"
                             f"{shell.stderr()}")
                time.sleep(0.1)
        finally:
            shell.stop()
        return json.loads(report.read_text())


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * fraction))]


def dropped(frames):
    """Frames missed: each interval counts the 60 Hz frames it spanned, less one."""
    return sum(round(f / FRAME_MS) - 1 for f in frames if f > 1.5 * FRAME_MS)


def line(name, frames, drops, cpu):
    return (f"  {name:<16} {len(frames):6d} {statistics.median(frames):8.2f} "
            f"{percentile(frames, 0.95):8.2f} {max(frames):8.1f} {drops:8} {cpu:6.1f}%")


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    built = subprocess.run([str(HERE / "build_other.sh"), build], check=True,
                           capture_output=True, text=True).stdout.split("\n")
    other, other_program = built[0], built[1]
    chosen = "off" if other == "on" else "on"
    programs = [(f"coquille-{chosen}", os.path.join(build, "app", "coquille")),
                (f"coquille-{other}", other_program)]

    print(f"load average at the start: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    header = (f"  {'':<16} {'frames':>6} {'median':>8} {'p95':>8} {'longest':>8} "
              f"{'dropped':>8} {'CPU':>7}")
    print("each run: requestAnimationFrame intervals (ms) over 10 s of scrolling, the frames "
          "missed at 60 Hz, the shell's process tree's processor time (% of one core)")
    print(header)
    results = {name: [] for name, _ in programs}
    xvfb = Xvfb()
    try:
        for run in range(runs):
            # The programs take turns at going first.
            for name, program in programs[run % 2:] + programs[:run % 2]:
                report = one_run(program, xvfb)
                results[name].append(report)
                print(line(name, report["frames"], dropped(report["frames"]),
                           report.get("cpu_percent", 0)), flush=True)
    finally:
        xvfb.stop()

    print(f"\nover {runs} runs each: every interval pooled; dropped frames and processor "
          "time, the median run")
    print(header)
    p95 = {}
    for name, reports in results.items():
        frames = [f for report in reports for f in report["frames"]]
        p95[name] = percentile(frames, 0.95)
        print(line(name, frames, statistics.median(dropped(r["frames"]) for r in reports),
                   statistics.median(r.get("cpu_percent", 0) for r in reports)))
    default, alternative = (name for name, _ in programs)
    print(f"\nthe default ({default})'s p95 against the other choice's ({alternative}): "
          f"{p95[default] / p95[alternative]:.2f} (goal <= 1.10)")
    print(f"load average at the end: {' '.join(open('/proc/loadavg').read().split()[:3])}")


if __name__ == "__main__":
    main()
