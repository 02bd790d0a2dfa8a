#!/usr/bin/python3
"""The soak's local server, placed at binaires/tavro-poste.exe.

It serves the day's page (day.html in the layout's root) at /jour, announces
it once at start, then follows the plan that the soak writes into plan.json
beside it: announcements of /jour?annonce=K spread over the run, the calls a
page may have made by each moment, and the downloads, each handed to the page
in the answer to one of its reports once due. It writes its port into the
file "port" and answers /etat with what it has seen so far.
"""
import http.server
import json
import os
import sys
import threading
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

with open(os.path.join(ROOT, "day.html"), "rb") as f:
    PAGE = f.read()

# A school's CSV of marks: harmless, opened by the recorder.
ROW = b"eleve;matiere;note;appreciation\n"
FILE = ROW * (64 * 1024 // len(ROW))


class Day:
    """What the page and the downloads have done, under one lock."""

    def __init__(self):
        self.lock = threading.Lock()
        self.plan = None
        self.announced = 0
        self.loads = 0
        self.reloads = 0
        # Per page load, its running totals as it last reported them: a
        # report that comes twice counts once.
        self.per_load = {}
        self.answered = 0
        self.failed = 0
        self.error = ""
        self.downloads_handed = 0
        # The download handed to the page that has not asked for its file yet.
        self.handed = None
        self.downloads_asked = 0
        self.downloads_served = 0

    def read_plan(self):
        """The plan, once the soak has written it."""
        if self.plan is None:
            try:
                with open(os.path.join(ROOT, "plan.json")) as f:
                    self.plan = json.load(f)
            except FileNotFoundError:
                pass
        return self.plan

    def elapsed(self):
        plan = self.read_plan()
        return None if plan is None else time.monotonic() - plan["start"]

    def report(self, figures):
        """Takes a page's report; gives how many more calls it may make, and
        the next download that is due, if any."""
        with self.lock:
            # Each of the load's running totals: what it answered, what
            # failed, whether it reloads itself.
            totals = [figures["answered"], figures["failed"], figures.get("reloading", 0)]
            known = self.per_load.setdefault(figures["load"], [0, 0, 0])
            grown = [max(0, total - before) for total, before in zip(totals, known)]
            known[:] = [max(total, before) for total, before in zip(totals, known)]
            self.answered += grown[0]
            self.failed += grown[1]
            self.reloads += grown[2]
            if figures.get("error"):
                self.error = figures["error"]
            elapsed = self.elapsed()
            if elapsed is None:
                return {"more": 0, "download": None}
            plan = self.plan
            # A little ahead of time, so that the page does not wait between
            # two reports.
            due = plan["calls"] * min(1.0, (elapsed + 0.2) / plan["duration"])
            return {"more": max(0, int(due) - self.answered),
                    "download": self.next_download(elapsed)}

    def next_download(self, elapsed):
        """The download due, one at a time, in every answer until the page
        asks for its file: the page that an answer was meant for may have
        gone before it came."""
        if self.handed is None:
            plan = self.plan
            due = min(plan["downloads"],
                      int(elapsed / plan["duration"] * plan["downloads"] + 0.5))
            if self.downloads_handed < due:
                self.downloads_handed += 1
                self.handed = f"/fichiers/releve-{self.downloads_handed}.csv"
        return self.handed

    def serving(self, path):
        with self.lock:
            if self.handed == path:
                self.handed = None
                self.downloads_asked += 1

    def state(self):
        with self.lock:
            return {"announced": self.announced, "loads": self.loads, "reloads": self.reloads,
                    "answered": self.answered, "failed": self.failed, "error": self.error,
                    "downloads_asked": self.downloads_asked,
                    "downloads_served": self.downloads_served}


DAY = Day()


class Pages(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def send(self, kind, body, *headers):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        try:
            if path == "/jour":
                with DAY.lock:
                    DAY.loads += 1
                self.send("text/html; charset=utf-8", PAGE)
            elif path.startswith("/fichiers/"):
                DAY.serving(path)
                name = os.path.basename(path)
                self.send("text/csv", FILE,
                          ("Content-Disposition", f'attachment; filename="{name}"'))
                with DAY.lock:
                    DAY.downloads_served += 1
            elif path == "/etat":
                self.send("application/json", json.dumps(DAY.state()).encode())
            else:
                self.send_error(404)
        except ConnectionError:
            pass  # the page went, or a download stopped its loads

    def do_POST(self):
        try:
            body = self.rfile.read(int(self.headers["Content-Length"]))
            self.send("application/json", json.dumps(DAY.report(json.loads(body))).encode())
        except ConnectionError:
            pass

    def log_message(self, *args):
        pass


def announce(query):
    line = json.dumps({"url": f"http://127.0.0.1:{PORT}/jour?{query}"}) + "\n"
    os.write(1, line.encode())


def announcements():
    """The plan's announcements, evenly spread over the run. A write waits
    while the shell does not read: the count says how far it got."""
    while DAY.read_plan() is None:
        time.sleep(0.05)
    plan = DAY.plan
    for k in range(1, plan["announcements"] + 1):
        time.sleep(max(0.0, plan["start"] + (k - 0.5) * plan["duration"] / plan["announcements"]
                       - time.monotonic()))
        announce(f"annonce={k}")
        with DAY.lock:
            DAY.announced = k


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A page left, or killed, in the middle of a request: nothing to tell.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


server = Server(("127.0.0.1", 0), Pages)
PORT = server.server_address[1]
threading.Thread(target=server.serve_forever, daemon=True).start()
with open(os.path.join(ROOT, "port.part"), "w") as f:
    f.write(str(PORT))
os.replace(os.path.join(ROOT, "port.part"), os.path.join(ROOT, "port"))
announce("annonce=0")
threading.Thread(target=announcements, daemon=True).start()
sys.stdin.buffer.read()
