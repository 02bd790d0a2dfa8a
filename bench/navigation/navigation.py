#!/usr/bin/python3
"""Latency from an announcement to the navigation's request, printed.

The shell: a scripted server announces its address COUNT times (each with its
own query, 300 ms apart) and notes, on one monotonic clock, when it wrote each
announcement and when the page's request reached it. The floor: a bare GTK +
WebKitGTK program (direct_load) loads the same kind of address COUNT times and
prints when it asked; a server here notes when each request arrived. Both run
under one Xvfb of their own.

Usage: bench/navigation/navigation.py BUILD_DIR [COUNT]
"""
import http.server
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
try:
    from desktop import Xvfb
    from shell import Layout, Shell
except ImportError as missing:
    sys.exit(f"the end-to-end helpers do not load ({missing}); "
             "Debian's /usr/bin/python3 has the python3-xlib they need")

SERVER = r'''#!/usr/bin/python3
import http.server, json, os, sys, threading, time
notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "notes")
count = int(os.environ["NAVIGATION_COUNT"])
class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(notes, "a") as f:
            f.write(f"get {self.path} {time.monotonic()}\n")
        body = b"<!doctype html><body>poste</body>"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
threading.Thread(target=server.serve_forever, daemon=True).start()
port = server.server_address[1]
time.sleep(1.0)
for i in range(count):
    line = json.dumps({"url": f"http://127.0.0.1:{port}/?i={i}"}) + "\n"
    with open(notes, "a") as f:
        f.write(f"say /?i={i} {time.monotonic()}\n")
    os.write(1, line.encode())
    time.sleep(0.3)
with open(notes, "a") as f:
    f.write("done\n")
sys.stdin.read()
'''


def through_the_shell(build, xvfb, count):
    with tempfile.TemporaryDirectory() as folder:
        layout = Layout(folder, os.path.join(build, "app", "coquille"))
        layout.place_server(SERVER)
        layout.env["NAVIGATION_COUNT"] = str(count)
        # The server notes beside the layout's folder.
        notes = layout.root / "notes"
        shell = Shell(layout, xvfb)
        try:
            deadline = time.monotonic() + 60 + count
            while time.monotonic() < deadline:
                if notes.exists() and "done" in notes.read_text():
                    break
                if shell.process.poll() is not None:
                    break
                time.sleep(0.1)
            # Time for the last navigation's request to arrive.
            time.sleep(0.5)
        finally:
            shell.stop()
        if not notes.exists():
            sys.exit(f"the shell started no server:\n{shell.stderr()}")
        said, got = {}, {}
        for line in notes.read_text().splitlines():
            parts = line.split()
            if parts[0] == "say":
                said[parts[1]] = float(parts[2])
            elif parts[0] == "get":
                got.setdefault(parts[1], float(parts[2]))
        return [got[path] - said[path] for path in said if path in got]


def direct(build, xvfb, count):
    arrivals = {}

    class Page(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            arrivals.setdefault(self.path, time.monotonic())
            body = b"<!doctype html><body>poste</body>"
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with tempfile.TemporaryDirectory() as folder:
        address = f"http://127.0.0.1:{server.server_address[1]}/"
        result = subprocess.run([os.path.join(build, "bench", "navigation", "direct_load"),
                                 address, str(count)], capture_output=True, text=True,
                                env=dict(os.environ, DISPLAY=xvfb.name, HOME=folder,
                                         XDG_DATA_HOME=os.path.join(folder, "data"),
                                         XDG_CACHE_HOME=os.path.join(folder, "cache"),
                                         XDG_CONFIG_HOME=os.path.join(folder, "config")),
                                timeout=60 + count)
    server.shutdown()
    asked = [int(line) / 1e6 for line in result.stdout.split()]
    return [arrivals[f"/?i={i}"] - t for i, t in enumerate(asked) if f"/?i={i}" in arrivals]


def summary(values):
    values = sorted(values)
    return (f"median {statistics.median(values) * 1000:6.2f} ms, "
            f"p90 {values[int(len(values) * 0.9)] * 1000:6.2f} ms, n={len(values)}")


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    xvfb = Xvfb()
    try:
        shell = through_the_shell(build, xvfb, count)
        floor = direct(build, xvfb, count)
    finally:
        xvfb.stop()
    if len(shell) < 2 or len(floor) < 2:
        sys.exit(f"too few navigations measured: {len(shell)} through the shell, "
                 f"{len(floor)} in the bare engine")
    # The first of each is the cold one (the network process starting); leave it out.
    print("announcement written -> request at the server (shell): " + summary(shell[1:]))
    print("load asked -> request at the server (bare engine):     " + summary(floor[1:]))
    added = statistics.median(shell[1:]) - statistics.median(floor[1:])
    print(f"added by the shell: {added * 1000:.2f} ms (goal <= 5 ms)")


if __name__ == "__main__":
    main()
