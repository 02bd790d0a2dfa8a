#!/usr/bin/python3
"""A school day compressed into 800 s: the program's memory and the window's
answers to clicks, printed.

Runs the real program under an Xvfb of its own with the server of server.py
at binaires/tavro-poste.exe, whose page (day.html) is shown throughout. Over
the run, spread evenly:

  - 5,000 announcements by the server, each of a page of its own (the day's
    page, with its own query), which the window then shows;
  - 1,000,000 calls that the access policy grants to the server's pages,
    8 under way at a time, paced by the server: the application's version
    and name, the window's title (read: no page may set it), an event
    listened to and let go, an image made, measured and closed, a menu item
    made, renamed, read and closed; the page keeps a listener, an image and
    a menu until it is left, and reloads itself every 1,000 calls (counted
    across the loads that the announcements make meanwhile);
  - 500 downloads of a CSV file, which the program opens with the default
    application: a recorder installed through XDG_DATA_HOME,
    XDG_CONFIG_HOME and mimeapps.list, with the system's applications out
    of sight, so that nothing real opens;
  - 50 crashes: the engine's web processes killed, which ends the display of
    the page. The program reloads the page, but shows its crash page at the
    third end within 30 s instead, so crashes come at least 16 s apart: that
    is what makes the run last 800 s;
  - and throughout, a click in the middle of the window every 100 ms (XTest),
    each followed at once by a _NET_WM_PING, whose answer from GTK's main
    thread tells how late the window handled the click.

At each tenth of the run it prints what was done so far, the load average,
the shell's resident memory (RSS) and the proportional share (PSS) of the
program's process tree: the shell, the guard and the keeper, the engine's
web and network processes; each the median of the readings in that tenth
(one every 2 s). The tree's PSS is also given without the pages of files:
the libraries' pages are shared with every program of the machine that
maps them, so their share falls and rises as other WebKitGTK programs start
and end, which on a shared machine can move the tree's figure by tens of
MB. The server's tree (the keeper's children and theirs) is printed apart
and is not in the tree's figures. Then a summary: what was done (calls
answered and failed, page loads, files saved and opened, and whether each
crash reloaded the page, from the program's lines on standard error), the
growth from the first tenth to the last against the goal (under 20 MB), and
the clicks' lateness (p50, p95, max) and how many exceeded 250 ms (goal:
none).

It prints and never asserts a goal: it exits 0 when the run went through,
whether or not the goals are met, and 1 with a message when the run itself
broke (the program ended, its window or the server's page never came, the
page stopped calling, the server stopped answering). If the calls,
announcements or downloads are behind when the run's time is up, it waits
for them a while longer (a fifth of the run at most) and prints a row for
that overtime.

Usage: bench/soak/soak.py BUILD_DIR [--scale 0.1] [--duration S] [--calls N] ...
(--help lists them; --scale multiplies the duration and every count).
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tests" / "e2e"))
try:
    from desktop import Xvfb
    from probes import KINDS, ClickProbe, Tree
    from shell import Layout, Shell
except ImportError as missing:
    sys.exit(f"the end-to-end helpers do not load ({missing}); "
             "Debian's /usr/bin/python3 has the python3-xlib they need")

GOAL_GROWTH_MB = 20
GOAL_CLICK_S = 0.25
# The program reloads a page whose display ends unless it is the third end
# within 30 s: so each crash comes more than 30 s after the one two before.
CRASH_SPACING_S = 16
SAMPLE_EVERY_S = 2
# How long the figures of the clicks wait for the answers to the last ones:
# a click not answered by then counts as late as it then is, well over the goal.
ANSWER_WAIT_S = 1
# How long the page may go without a call answered, the server without
# answering, before the run is taken as broken.
STALL_S = 60
# The recorder's type: the server's downloads are CSV files.
DOWNLOAD_TYPE = "text/csv"


class Broken(Exception):
    """The run itself broke: the figures would mean nothing."""


def arguments():
    parser = argparse.ArgumentParser(
        description="A school day compressed: the program's memory and its answers to clicks.")
    parser.add_argument("build", help="the build folder, which holds app/coquille")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="multiplies the duration and every count (0.1: a tenth of the day)")
    parser.add_argument("--duration", type=float, default=800, help="seconds (800)")
    parser.add_argument("--announcements", type=int, default=5000, help="(5000)")
    parser.add_argument("--calls", type=int, default=1_000_000, help="granted calls (1000000)")
    parser.add_argument("--reload-every", type=int, default=1000,
                        help="calls after which the page reloads itself (1000)")
    parser.add_argument("--downloads", type=int, default=500, help="(500)")
    parser.add_argument("--crashes", type=int, default=50, help="web processes killed (50)")
    parser.add_argument("--click-every", type=float, default=0.1, help="seconds (0.1)")
    given = parser.parse_args()
    if not (Path(given.build) / "app" / "coquille").is_file():
        parser.error(f"{given.build}/app/coquille is not there: build the program first")
    given.duration *= given.scale
    for name in ("announcements", "calls", "downloads", "crashes"):
        setattr(given, name, round(getattr(given, name) * given.scale))
    if given.crashes and given.duration / given.crashes < CRASH_SPACING_S:
        parser.error(f"{given.crashes} crashes in {given.duration:g} s would come less than "
                     f"{CRASH_SPACING_S} s apart, and the program would show its crash page: "
                     f"give at least {given.crashes * CRASH_SPACING_S} s")
    return given


def mb(kib):
    return kib * 1024 / 1e6


def percentile(values, fraction):
    values = sorted(values)
    return values[min(len(values) - 1, int(fraction * len(values)))]


def clicks_text(delays):
    if not delays:
        return "no clicks"
    p50, p95 = percentile(delays, 0.5), percentile(delays, 0.95)
    return f"p50 {p50 * 1000:.0f} ms, p95 {p95 * 1000:.0f} ms, max {max(delays) * 1000:.0f} ms"


def load_average():
    return Path("/proc/loadavg").read_text().split()[0]


class Soak:
    def __init__(self, given, folder, xvfb):
        self.given = given
        self.xvfb = xvfb
        self.layout = Layout(folder, Path(given.build) / "app" / "coquille")
        self.layout.place_server((HERE / "server.py").read_text())
        (self.layout.root / "day.html").write_text(
            (HERE / "day.html").read_text().replace("RELOAD_EVERY", str(given.reload_every)))
        self.opened_notes = self.layout.install_recorder([DOWNLOAD_TYPE], "%f")
        self.hide_system_applications()
        self.downloads = self.layout.home / "Téléchargements"
        (self.layout.config_home / "user-dirs.dirs").write_text(
            'XDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n')
        # The server is on 127.0.0.1: no proxy of the caller's between.
        self.http = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        self.shell = None
        self.samples = []
        # When each crash was made, on the monotonic clock.
        self.crashes = []
        self.killed = 0

    def hide_system_applications(self):
        """Leaves the program the system's MIME database and settings schemas
        (the engine's network process needs them), none of its applications."""
        system = self.layout.root / "system-data"
        system.mkdir()
        for shared in ("mime", "glib-2.0"):
            (system / shared).symlink_to(Path("/usr/share") / shared)
        self.layout.env["XDG_DATA_DIRS"] = str(system)

    # What the server and the program have done.

    def state(self):
        """The server's figures; the run broke when it stops answering."""
        deadline = time.monotonic() + STALL_S
        while True:
            try:
                port = (self.layout.root / "port").read_text()
                with self.http.open(f"http://127.0.0.1:{port}/etat", timeout=5) as answer:
                    return json.load(answer)
            except OSError as failure:
                if time.monotonic() > deadline:
                    raise Broken(f"the server did not answer for {STALL_S} s ({failure})")
                self.check_alive()
                time.sleep(0.5)

    def check_alive(self):
        if self.shell.process.poll() is not None:
            raise Broken(f"the program ended (status {self.shell.process.returncode})")

    def opened(self):
        path = self.opened_notes
        return len(path.read_text().splitlines()) if path.exists() else 0

    def saved(self):
        if not self.downloads.exists():
            return 0
        return sum(1 for p in self.downloads.iterdir() if not p.name.startswith("."))

    def reported(self):
        """The program's own lines on standard error, by kind."""
        lines = [line for line in self.shell.stderr().splitlines()
                 if line.startswith("[coquille] ")]
        reloaded = [line for line in lines if "la page est rechargée" in line]
        stopped = [line for line in lines if "elle n'est plus rechargée" in line]
        others = [line for line in lines if line not in reloaded and line not in stopped]
        return reloaded, stopped, others

    # The run.

    def start(self):
        self.shell = Shell(self.layout, self.xvfb)
        try:
            window = self.shell.wait_window(timeout=60)
        except AssertionError as failure:
            raise Broken(str(failure)) from None
        self.tree = Tree(self.shell.process.pid, self.layout.program)
        # The page has called the host (what it keeps until it is left).
        deadline = time.monotonic() + STALL_S
        while not (self.layout.root / "port").exists() or self.state()["answered"] == 0:
            self.check_alive()
            if time.monotonic() > deadline:
                raise Broken(f"the server's page did not call the host within {STALL_S} s")
            time.sleep(0.1)
        return window

    def begin(self, window):
        self.begun = time.monotonic() + 0.5
        plan = {"start": self.begun, "duration": self.given.duration,
                "announcements": self.given.announcements, "calls": self.given.calls,
                "downloads": self.given.downloads}
        (self.layout.root / "plan.part").write_text(json.dumps(plan))
        (self.layout.root / "plan.json").unlink(missing_ok=True)
        os.replace(self.layout.root / "plan.part", self.layout.root / "plan.json")
        # The page's last progress, for telling a stalled page.
        self.last_answered, self.answered_at = self.state()["answered"], self.begun
        self.probe = ClickProbe(self.xvfb, window, self.given.click_every)
        self.probe.start()

    def crash(self):
        """Kills the engine's web processes: the one showing the page among
        them. After a crash its successor may take a moment to start."""
        deadline = time.monotonic() + 10
        while not (processes := self.tree.web_processes()):
            if time.monotonic() > deadline:
                raise Broken("no web process of the engine for 10 s")
            time.sleep(0.05)
        for pid in processes:
            try:
                os.kill(pid, signal.SIGKILL)
                self.killed += 1
            except ProcessLookupError:
                pass
        self.crashes.append(time.monotonic())

    def watch(self, until):
        """Runs the plan up to `until` (seconds into the run): crashes at
        their times, memory read, the program and the page watched."""
        next_sample = time.monotonic()
        every = min(SAMPLE_EVERY_S, self.given.duration / 40)
        spacing = self.given.duration / self.given.crashes if self.given.crashes else None
        while True:
            now = time.monotonic()
            if now >= self.begun + until:
                return
            self.check_alive()
            if spacing and len(self.crashes) < self.given.crashes and \
                    now >= self.begun + (len(self.crashes) + 0.5) * spacing:
                self.crash()
            if now >= next_sample:
                self.samples.append((now - self.begun, self.tree.memory()))
                state = self.state()
                if self.last_answered != state["answered"]:
                    self.last_answered, self.answered_at = state["answered"], now
                elif now - self.answered_at > STALL_S and state["answered"] < self.given.calls:
                    raise Broken(f"the page has had no call answered for {STALL_S} s")
                next_sample += every
            time.sleep(0.02)

    def behind(self):
        state = self.state()
        return (state["answered"] < self.given.calls or
                state["announced"] < self.given.announcements or
                state["downloads_asked"] < self.given.downloads or
                self.saved() < self.given.downloads or
                len(self.crashes) < self.given.crashes)

    def row(self, name, start, end):
        """One row: the medians of the memory read between start and end
        (seconds into the run), the clicks sent then, what was done by end."""
        readings = [memory for at, memory in self.samples if start <= at < end]
        if not readings:
            return None
        rss = statistics.median(m["rss"] for m in readings)
        parts = {kind: statistics.median(m["pss"][kind] for m in readings) for kind in KINDS}
        pss = statistics.median(sum(m["pss"].values()) for m in readings)
        own = statistics.median(sum(m["pss"].values()) - m["files"] for m in readings)
        server = statistics.median(m["server"] for m in readings)
        state = self.state()
        clicks = self.probe.clicks(self.begun + start, self.begun + end, ANSWER_WAIT_S)
        delays = [delay for _, delay in clicks]
        late = sum(1 for d in delays if d > GOAL_CLICK_S)
        print(f"{name:>8} {end:6.0f} s  calls {state['answered']:8d}  announced "
              f"{state['announced']:5d}  downloads {state['downloads_asked']:4d}  crashes "
              f"{len(self.crashes):3d}  load {load_average():>5}")
        print(f"{'':>8} shell RSS {mb(rss):6.1f} MB  tree PSS {mb(pss):6.1f} MB ("
              + ", ".join(f"{kind} {mb(parts[kind]):.1f}" for kind in KINDS)
              + f"; without file pages {mb(own):.1f})  server apart {mb(server):.1f} MB")
        print(f"{'':>8} clicks {len(delays)}: {clicks_text(delays)}, {late} over "
              f"{GOAL_CLICK_S * 1000:.0f} ms", flush=True)
        return {"shell RSS": rss, "tree PSS": pss, "tree PSS without file pages": own}

    def run(self):
        given = self.given
        print(f"soak: {given.duration:g} s, {given.announcements} announcements, {given.calls} "
              f"calls (reload every {given.reload_every}), {given.downloads} downloads, "
              f"{given.crashes} crashes, a click every {given.click_every * 1000:g} ms",
              flush=True)
        window = self.start()
        self.begin(window)
        try:
            tenths = []
            for k in range(10):
                start, end = k * given.duration / 10, (k + 1) * given.duration / 10
                self.watch(end)
                tenths.append(self.row(f"{k + 1}/10", start, end))
            overtime = 0.0
            limit = max(60.0, given.duration / 5)
            while self.behind() and overtime < limit:
                overtime = min(limit, overtime + 5)
                self.watch(given.duration + overtime)
            if overtime:
                self.row("overtime", given.duration, given.duration + overtime)
            self.probe.stop_clicking()
            clicks = self.probe.clicks(self.begun, self.begun + given.duration + overtime,
                                       ANSWER_WAIT_S)
        finally:
            self.probe.stop()
        self.summary(tenths, clicks, overtime)
        self.end(window)

    def summary(self, tenths, clicks, overtime):
        given, state = self.given, self.state()
        reloaded, stopped, others = self.reported()
        print(f"done in {given.duration + overtime:.0f} s: calls answered {state['answered']} "
              f"of {given.calls}, failed {state['failed']}"
              + (f" ({state['error']})" if state["error"] else ""))
        print(f"  announcements {state['announced']} of {given.announcements}; page loads "
              f"{state['loads']}, of which the page's own reloads {state['reloads']}")
        print(f"  downloads asked {state['downloads_asked']} of {given.downloads}, served "
              f"{state['downloads_served']}, saved {self.saved()}, opened {self.opened()}")
        print(f"  crashes {len(self.crashes)} of {given.crashes} ({self.killed} web processes "
              f"killed): page reloaded {len(reloaded)}, crash page shown {len(stopped)}")
        for line in others[:3]:
            print(f"  also on standard error: {line}")
        growth = {name: mb(tenths[-1][name] - first) for name, first in tenths[0].items()}
        judged = [growth["shell RSS"], growth["tree PSS"]]
        print("growth after the first tenth (last tenth - first tenth): "
              f"shell RSS {growth['shell RSS']:+.1f} MB, tree PSS {growth['tree PSS']:+.1f} MB "
              f"(goal: under {GOAL_GROWTH_MB} MB: "
              + ("met" if all(v < GOAL_GROWTH_MB for v in judged) else "missed") + ")")
        # The libraries' pages are shared with every program of the machine
        # that maps them: their share in the tree moves as those come and go.
        print(f"  tree PSS without file pages {growth['tree PSS without file pages']:+.1f} MB "
              "(the file pages' share moves with the other programs that map the same libraries)")
        peak_rss = max(m["rss"] for _, m in self.samples)
        peak_pss = max(sum(m["pss"].values()) for _, m in self.samples)
        print(f"peak: shell RSS {mb(peak_rss):.1f} MB, tree PSS {mb(peak_pss):.1f} MB")
        delays = [delay for _, delay in clicks]
        late = [(sent, delay) for sent, delay in clicks if delay > GOAL_CLICK_S]
        print(f"clicks {len(clicks)}: {clicks_text(delays)}; {len(late)} over "
              f"{GOAL_CLICK_S * 1000:.0f} ms (goal: none: "
              + ("met" if not late else "missed") + ")")
        for sent, delay in late[:10]:
            crashed = [at for at in self.crashes if at <= sent]
            since = f", {sent - crashed[-1]:.1f} s after a crash" if crashed else ""
            print(f"  {delay * 1000:.0f} ms late at {sent - self.begun:.1f} s{since}")
        sys.stdout.flush()

    def end(self, window):
        self.xvfb.close(window)
        closed = time.monotonic()
        try:
            status = self.shell.process.wait(timeout=30)
            print(f"end: the window closed, the program ended with status {status} "
                  f"within {time.monotonic() - closed:.1f} s")
        except subprocess.TimeoutExpired:
            print("end: the program did not end within 30 s of its window closing; killed")
        self.shell.stop()


def main():
    given = arguments()
    xvfb = Xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="soak-") as folder:
            soak = Soak(given, folder, xvfb)
            try:
                soak.run()
            except Broken as broken:
                print(f"soak: the run broke: {broken}", file=sys.stderr)
                if soak.shell is not None:
                    said = [line for line in soak.shell.stderr().splitlines() if line.strip()]
                    print("the end of the program's standard error:", *said[-10:],
                          sep="\n  ", file=sys.stderr)
                return 1
            finally:
                if soak.shell is not None:
                    soak.shell.stop()
    finally:
        xvfb.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
