"""Scripted stand-ins for the local server, written in Python and placed at
binaires/tavro-poste.exe in a test's layout. Each script begins with PRELUDE,
which gives it a tiny web server of its own and ways to talk to the test
through files in the layout's root folder."""

PRELUDE = r'''#!/usr/bin/python3
import http.server, json, os, select, sys, threading, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

def record(name, text):
    """Leaves a note for the test."""
    with open(os.path.join(ROOT, name), "a") as f:
        f.write(str(text) + "\n")

def wait_for_file(name, timeout=60):
    """Waits until the test creates the file."""
    deadline = time.monotonic() + timeout
    while not os.path.exists(os.path.join(ROOT, name)):
        if time.monotonic() > deadline:
            sys.exit(9)
        time.sleep(0.02)

def serve(background):
    """Serves a page of one colour on 127.0.0.1; gives the port."""
    page = ("<!doctype html><html><head><meta charset=utf-8><title>poste</title>"
            f"<style>html,body{{margin:0;height:100%;background:{background}}}</style>"
            "</head><body></body></html>").encode()

    class Pages(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            record("requests", self.path)
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]

def say(line):
    """Writes one line on standard output, as bytes, and flushes."""
    os.write(1, line if isinstance(line, bytes) else line.encode())

def announce(url):
    say(json.dumps({"url": url}) + "\n")

def wait_for_end_of_input():
    sys.stdin.buffer.read()
'''


def script(body):
    """A scripted server: the prelude, then the body."""
    return PRELUDE + "\n" + body.strip() + "\n"
