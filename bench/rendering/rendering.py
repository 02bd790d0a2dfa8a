#!/usr/bin/python3
"""Frame times of heavy pages in the shell, in the bare engine drawing them
each way it can, and in Chromium's app mode, printed.

Under one Xvfb of their own, taking turns, the programs show a page that the
bench serves on 127.0.0.1 and that scrolls itself for 10 s (mesure.js, which
posts every frame interval back):
  coquille          the shell, beside a stand-in server that announces the
                    page: its waiting page first, then the page, drawn as the
                    shell chooses for this machine
  bare-off          bench/startup's bare_page drawing the page without
                    acceleration (the shell's choice before it chose per
                    machine), bare-compositing in layers painted by the
                    processor and composited through GL, bare-full in layers
                    painted and composited through GL
  chromium          Debian's Chromium in app mode, with a new profile each
                    run; installed here if missing (as root)
The pages, shaped like a school's application: ecole.html (a table of 3,000
pupils under a sticky header, cards that change with CSS transitions) and
cartes.html (600 cards with images drawn by the page, a timetable each, under
a sticky header that runs CSS animations). Each run prints the frames shown
in the 10 s, the median, 95th-percentile and longest intervals, the frames
missed at 60 Hz, the processor time of the program's whole process tree
meanwhile (% of one core) and the load average; then, for each page, all the
runs pooled and the ratios to Chromium's.

Usage: bench/rendering/rendering.py BUILD_DIR [RUNS] [--cpus=LIST]
  --cpus=0,1  runs the X server and the programs on those processors alone,
              as on a 2-core machine
"""
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tests" / "e2e"))
try:
    from desktop import Xvfb
    from shell import Layout, Shell, User, descendants
except ImportError as missing:
    sys.exit(f"the end-to-end helpers do not load ({missing}); "
             "Debian's /usr/bin/python3 has the python3-xlib they need")

PAGES = ["ecole.html", "cartes.html"]
# A frame at 60 Hz; an interval longer than 1.5 of these missed one or more.
FRAME_MS = 1000 / 60
RUN_BOUND_S = 90
TICK_MS = 1000 / os.sysconf("SC_CLK_TCK")
CHROMIUM = "/usr/bin/chromium"

# Announces the page the bench gives it, then waits for the end of its input.
ANNOUNCER = """#!/bin/sh
printf '{"url":"%s"}\\n' "$RENDERING_ADDRESS"
exec cat > /dev/null
"""


def tree_cpu_ms(root):
    """Processor time used so far by the process and its descendants."""
    total = 0.0
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) * TICK_MS
    return total


def load_average():
    return " ".join(open("/proc/loadavg").read().split()[:3])


class Runs:
    """What each run's page reported, by the run's name."""

    def __init__(self):
        self.lock = threading.Condition()
        self.roots = {}
        self.starts = {}
        self.reports = {}

    def begin(self, run, root):
        with self.lock:
            self.roots[run] = root

    def measuring(self, run):
        with self.lock:
            root = self.roots.get(run)
        if root is not None:
            started = (tree_cpu_ms(root), time.monotonic())
            with self.lock:
                self.starts[run] = started

    def report(self, run, frames):
        with self.lock:
            root, start = self.roots.get(run), self.starts.get(run)
        cpu = None
        if root is not None and start is not None:
            cpu = (tree_cpu_ms(root) - start[0]) / ((time.monotonic() - start[1]) * 1000) * 100
        with self.lock:
            self.reports[run] = {"frames": frames, "cpu_percent": cpu}
            self.lock.notify_all()

    def wait(self, run, process, bound):
        deadline = time.monotonic() + bound
        with self.lock:
            while run not in self.reports:
                if process.poll() is not None or time.monotonic() > deadline:
                    return None
                self.lock.wait(0.2)
            return self.reports.pop(run)


def serve(runs):
    class Pages(http.server.BaseHTTPRequestHandler):
        def run(self):
            return self.path.partition("?")[2]

        def do_GET(self):
            name = self.path.partition("?")[0].lstrip("/")
            if name == "start":
                runs.measuring(self.run())
                body, kind = b"", "text/plain"
            elif name in PAGES or name == "mesure.js":
                body = (HERE / name).read_bytes()
                kind = "text/javascript" if name.endswith(".js") else "text/html; charset=utf-8"
            else:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            frames = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
            runs.report(self.run(), frames)
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def end(process):
    for pid in reversed(descendants(process.pid)):
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
    process.wait(timeout=20)


# The contenders: each starts on an address, and stop() ends what start() began.

class TheShell:
    def __init__(self, work, build, xvfb):
        self.name = "coquille"
        # One user for every run, as on a school's laptop: the shell finds
        # its GL driver remembered after the first.
        self.layout = Layout(work / "coquille", Path(build) / "app" / "coquille")
        self.layout.place_server(ANNOUNCER)
        self.xvfb = xvfb

    def start(self, address):
        self.layout.env["RENDERING_ADDRESS"] = address
        self.shell = Shell(self.layout, self.xvfb)
        return self.shell.process

    def stop(self):
        self.shell.stop()


class Command:
    """A program whose command names the address, and "{profile}" a new folder each run."""

    def __init__(self, name, work, xvfb, command):
        self.name = name
        self.work = work
        self.env = {**User(work / name).env, "DISPLAY": xvfb.name}
        self.command = command

    def start(self, address):
        self.profile = Path(tempfile.mkdtemp(dir=self.work))
        command = [part.replace("{profile}", str(self.profile)).replace("{address}", address)
                   for part in self.command]
        self.process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self.process

    def stop(self):
        if self.process.poll() is None:
            end(self.process)
        shutil.rmtree(self.profile, ignore_errors=True)


def chromium_command():
    if not os.path.exists(CHROMIUM):
        if os.getuid() != 0:
            sys.exit("Debian's chromium is not installed: run this once as root to install it")
        install = ["apt-get", "install", "-y", "--no-install-recommends", "chromium"]
        env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
        if subprocess.run(install, env=env, stdout=subprocess.DEVNULL).returncode != 0:
            subprocess.run(["apt-get", "update"], stdout=subprocess.DEVNULL, check=True)
            subprocess.run(install, env=env, stdout=subprocess.DEVNULL, check=True)
    # Its window where the others open theirs; no first-run dialogue, no bars
    # or bubbles over the page, none of the connections it makes to the
    # network at start. Its sandbox needs a user other than root.
    command = [CHROMIUM, "--app={address}", "--user-data-dir={profile}",
               "--window-size=1280,800", "--window-position=320,140", "--no-first-run",
               "--no-default-browser-check", "--test-type", "--disable-features=Translate",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-quic"]
    if os.getuid() == 0:
        command.append("--no-sandbox")
    return command


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * fraction))]


def dropped(frames):
    """Frames missed: each interval counts the 60 Hz frames it spanned, less one."""
    return sum(round(f / FRAME_MS) - 1 for f in frames if f > 1.5 * FRAME_MS)


def figures(count, frames, drops, cpu):
    return (f"{count:7.1f} {statistics.median(frames):8.1f} {percentile(frames, 0.95):8.1f} "
            f"{max(frames):8.1f} {drops:8.0f} {cpu:6.1f}%")


HEADER = (f"  {'':<12} {'':<17} {'frames':>7} {'median':>8} {'p95':>8} {'longest':>8} "
          f"{'dropped':>8} {'CPU':>7}")


def one_run(program, page, run, server, runs):
    name = f"{program.name}-{page}-{run}"
    address = f"http://127.0.0.1:{server.server_address[1]}/{page}?{name}"
    process = program.start(address)
    runs.begin(name, process.pid)
    try:
        report = runs.wait(name, process, RUN_BOUND_S)
    finally:
        program.stop()
    if report is None:
        sys.exit(f"no frame times from {program.name} on {page} within {RUN_BOUND_S} s")
    return report


def summary(page, results, programs):
    print(f"\n{page}, {len(next(iter(results.values())))} runs each: frames per run, every "
          "interval pooled; dropped frames and processor time of the median run")
    print(HEADER)
    pooled = {}
    for program in programs:
        reports = results[program.name]
        frames = [f for report in reports for f in report["frames"]]
        per_run = statistics.mean(len(report["frames"]) for report in reports)
        pooled[program.name] = (per_run, percentile(frames, 0.95))
        drops = statistics.median(dropped(report["frames"]) for report in reports)
        cpu = statistics.median(report["cpu_percent"] or 0 for report in reports)
        print(f"  {'':<12} {program.name:<17} {figures(per_run, frames, drops, cpu)}")
    frames, p95 = pooled["coquille"]
    chromium_frames, chromium_p95 = pooled["chromium"]
    off_frames, _ = pooled["bare-off"]
    print(f"  coquille's frames: {frames / off_frames:.2f}x bare-off's (goal >= 2), "
          f"{frames / chromium_frames:.2f}x chromium's (goal >= 0.4); "
          f"p95: {p95 / chromium_p95:.2f}x chromium's (goal <= 1.5)")


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--cpus=")]
    for option in sys.argv[1:]:
        if option.startswith("--cpus="):
            os.sched_setaffinity(0, {int(cpu) for cpu in option.split("=", 1)[1].split(",")})
    if not arguments:
        sys.exit(__doc__)
    build = arguments[0]
    runs_wanted = int(arguments[1]) if len(arguments) > 1 else 3
    bare = str(Path(build) / "bench" / "startup" / "bare_page")
    chromium = chromium_command()

    print(f"processors: {sorted(os.sched_getaffinity(0))}; load average at the start: "
          f"{load_average()}")
    print("each run: requestAnimationFrame intervals (ms) over 10 s of scrolling, the frames "
          "missed at 60 Hz, the program's process tree's processor time (% of one core)")
    print(HEADER + "  load average")
    runs = Runs()
    server = serve(runs)
    xvfb = Xvfb()
    work = Path(tempfile.mkdtemp())
    try:
        programs = [TheShell(work, build, xvfb)]
        programs += [Command(f"bare-{choice}", work, xvfb,
                             [bare, f"--acceleration={choice}", "{address}"])
                     for choice in ("off", "compositing", "full")]
        programs.append(Command("chromium", work, xvfb, chromium))
        results = {page: {program.name: [] for program in programs} for page in PAGES}
        for run in range(runs_wanted):
            for page in PAGES:
                # The programs take turns at going first.
                shift = run % len(programs)
                for program in programs[shift:] + programs[:shift]:
                    report = one_run(program, page, run, server, runs)
                    results[page][program.name].append(report)
                    frames, cpu = report["frames"], report["cpu_percent"] or 0
                    print(f"  {page:<12} {program.name:<17} "
                          f"{figures(len(frames), frames, dropped(frames), cpu)}  "
                          f"{load_average()}", flush=True)
        for page in PAGES:
            summary(page, results[page], programs)
    finally:
        xvfb.stop()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print(f"\nload average at the end: {load_average()}")


if __name__ == "__main__":
    main()
