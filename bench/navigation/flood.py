#!/usr/bin/python3
"""How the window answers while the server floods it with announcements, printed.

Runs the real program under its own Xvfb with a scripted server that shows a
page, waits a quiet moment (for the memory "before"), then announces without
pause for SECONDS, in writes of 100 lines, and last announces its page
"/fin". Each KIND, one shell each, announces:

  one    the address of its page "/flood", again and again;
  two    "/flood" on 127.0.0.1 and on 127.0.0.2 in turn, two sites to the
         engine.

Meanwhile a click goes to the window every 20 ms, followed at once by a
_NET_WM_PING, as in bench/bridge/flood.py: the time from the click to GTK's
answer is how late the window handled it.

Printed: every 3 s, the announcements the server has managed to write so far,
the program's resident memory and that of the engine's web processes; how
late the clicks were handled; how many of the announced loads reached the
server; how long after the flood the last page was asked for; how long the
program took to end once its window was closed.

Usage: bench/navigation/flood.py BUILD_DIR [SECONDS [KIND...]]
"""
import os
import sys
import tempfile
import time
from pathlib import Path

here = Path(__file__).resolve()
sys.path.insert(0, str(here.parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(here.parents[1] / "bridge"))
try:
    from desktop import Xvfb
    from flood import Prober, percentile, rss_kib
    from shell import Layout, Shell, descendants, process_gone
except ImportError as missing:
    sys.exit(f"the end-to-end helpers do not load ({missing}); "
             "Debian's /usr/bin/python3 has the python3-xlib they need")

# Each note is a line "WORDS TIME" in the file "notes" beside the layout, on
# the monotonic clock; "written N" once a second during the flood.
SERVER = r'''#!/usr/bin/python3
import http.server, json, os, sys, threading, time
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
seconds = float(os.environ["FLOOD_SECONDS"])
kind = os.environ["FLOOD_KIND"]
lock = threading.Lock()
def note(text):
    with lock, open(os.path.join(root, "notes"), "a") as f:
        f.write(f"{text} {time.monotonic()}\n")
page = b"<!doctype html><html><body style='margin:0;height:100vh;background:#203040'>"
class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        note("get " + self.path)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)
    def log_message(self, *args):
        pass
def serve(host):
    server = http.server.ThreadingHTTPServer((host, 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://{host}:{server.server_address[1]}/"
bases = [serve("127.0.0.1")] + ([serve("127.0.0.2")] if kind == "two" else [])
def write(data):
    while data:
        data = data[os.write(1, data):]
def announce(path):
    write((json.dumps({"url": bases[0] + path}) + "\n").encode())
flood = "".join(json.dumps({"url": bases[i % len(bases)] + "flood"}) + "\n"
                for i in range(100)).encode()
announce("debut")
while not os.path.exists(os.path.join(root, "go")):
    time.sleep(0.05)
note("start")
written, until = 0, time.monotonic() + seconds
next_note = time.monotonic() + 1
while time.monotonic() < until:
    write(flood)
    written += 100
    if time.monotonic() >= next_note:
        note(f"written {written}")
        next_note += 1
note(f"end {written}")
announce("fin")
sys.stdin.read()
'''

# The quiet moment before the flood, when "before" is read.
QUIET_S = 3.0
CLICK_EVERY_S = 0.02
PRINT_EVERY_S = 3.0


def notes_of(root):
    path = root / "notes"
    found = []
    if path.exists():
        for line in path.read_text().splitlines():
            words, _, stamp = line.rpartition(" ")
            found.append((words, float(stamp)))
    return found


def first(notes, prefix):
    return next(((words, stamp) for words, stamp in notes if words.startswith(prefix)), None)


def engine_rss_kib(pid, name):
    """The resident memory of the program's engine processes of that name."""
    total = 0
    for child in descendants(pid):
        try:
            if Path(f"/proc/{child}/comm").read_text().startswith(name):
                total += rss_kib(child)
        except OSError:
            pass
    return total


def wait(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    return None


def run(build, xvfb, seconds, kind):
    with tempfile.TemporaryDirectory() as folder:
        layout = Layout(folder, os.path.join(build, "app", "coquille"))
        layout.place_server(SERVER)
        layout.env["FLOOD_SECONDS"] = str(seconds)
        layout.env["FLOOD_KIND"] = kind
        shell = Shell(layout, xvfb)
        try:
            window = shell.wait_window()
            pid = shell.process.pid
            if not wait(lambda: first(notes_of(layout.root), "get /debut"), 60):
                sys.exit(f"the server's page did not load:\n{shell.stderr()}")
            time.sleep(QUIET_S)
            before = rss_kib(pid)
            prober = Prober(xvfb, window)
            (layout.root / "go").touch()
            started = time.monotonic()
            ended = None
            peak = 0
            next_click = next_print = started
            print(f"  {'s':>5} {'written':>10} {'shell MiB':>10} {'web MiB':>8} {'network MiB':>12}")
            while ended is None:
                now = time.monotonic()
                if now > started + seconds + 120:
                    break
                notes = notes_of(layout.root)
                end = first(notes, "end")
                if end:
                    ended = end[1]
                rss = rss_kib(pid)
                peak = max(peak, rss)
                if now >= next_print:
                    counts = [int(words.split()[1]) for words, _ in notes
                              if words.startswith("written")]
                    print(f"  {now - started:5.1f} {counts[-1] if counts else 0:10d} "
                          f"{rss / 1024:10.1f} {engine_rss_kib(pid, 'WebKitWebProces') / 1024:8.1f} "
                          f"{engine_rss_kib(pid, 'WebKitNetworkPr') / 1024:12.1f}")
                    sys.stdout.flush()
                    next_print = now + PRINT_EVERY_S
                if now >= next_click:
                    prober.click()
                    next_click = now + CLICK_EVERY_S
                prober.take_answers(0.005)
            if ended is None:
                delays = prober.delays(started, time.monotonic(), time.monotonic())
                print(f"  the flood did not end within {seconds + 120:.0f} s")
            else:
                delays = prober.delays(started, ended, time.monotonic())
                written = int(first(notes_of(layout.root), "end")[0].split()[1])
                print(f"  flood {ended - started:.1f} s: {written} announcements written, "
                      f"{written / (ended - started):.0f}/s")
            if delays:
                print(f"  click handled late by: p50 {percentile(delays, 0.5) * 1000:.1f} ms, "
                      f"p95 {percentile(delays, 0.95) * 1000:.1f} ms, "
                      f"max {max(delays) * 1000:.1f} ms, {len(delays)} clicks")
            print(f"  resident memory: before {before / 1024:.1f} MiB, "
                  f"peak {peak / 1024:.1f} MiB")
            if ended is not None:
                shown = wait(lambda: first(notes_of(layout.root), "get /fin"), 30)
                loads = sum(1 for words, _ in notes_of(layout.root) if words == "get /flood")
                print(f"  loads of the flooded page that reached the server: {loads}")
                print("  last page asked for " + (f"{shown[1] - ended:.2f} s after the flood"
                                                 if shown else "not within 30 s of the flood"))
            server = [p for p in descendants(pid) if p != pid]
            xvfb.close(window)
            closed = time.monotonic()
            gone = wait(lambda: shell.process.poll() is not None, 20)
            print("  window closed: program ended " +
                  (f"after {time.monotonic() - closed:.2f} s" if gone else "not within 20 s") +
                  ", its processes " +
                  ("gone" if wait(lambda: all(process_gone(p) for p in server), 10)
                   else "still there 10 s later"))
        finally:
            shell.stop()


def main():
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    kinds = sys.argv[3:] or ["one", "two"]
    xvfb = Xvfb()
    try:
        for kind in kinds:
            print(f"{kind}: announcements without pause for {seconds:.0f} s")
            run(build, xvfb, seconds, kind)
            sys.stdout.flush()
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
