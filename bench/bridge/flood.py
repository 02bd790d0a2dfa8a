#!/usr/bin/python3
"""How the window answers while a page floods the bridge, printed.

Runs the real program under its own Xvfb with a scripted server whose page
floods the bridge in one of these ways, one shell each:

  maximal   the largest image a call may carry (1024 x 1024 RGBA, every byte
            255: the longest request text) made with image `new`, read back
            with `rgba` (the longest answer) and closed, again and again for
            8 s;
  oversized calls with a 100 MB string argument, one after the other, for 8 s;
  small     100,000 calls of `app|version` made at once;
  kept      400 images of 1024 x 1024 (from one PNG file's bytes) made and
            kept by the page, which then goes (the window shows about:blank);
  address   2,000 calls of `app|version` made at once by a page whose
            address history.pushState has made 2 MB long;
  frames    16 frames of another origin, each making 20,000 calls of
            `app|version` at once (refused: a frame's calls have no page).

Meanwhile a click goes to the window every 20 ms (XTest), followed at once
by a _NET_WM_PING: GTK answers the ping from its main thread when it takes
the events that came before it, so the time from the click to the answer is
how late the window handled the click. The shell's resident memory is
sampled throughout: before the flood, its peak, and 10 s after (for
`kept`, 10 s after the page has gone).

Usage: bench/bridge/flood.py BUILD_DIR [KIND...]
"""
import os
import select
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
try:
    from Xlib import X, protocol
    from desktop import Xvfb
    from shell import Layout, Shell
except ImportError as missing:
    sys.exit(f"the end-to-end helpers do not load ({missing}); "
             "Debian's /usr/bin/python3 has the python3-xlib they need")

# Serves the flood page, and the frame page under /frame; each POST to /note
# leaves a line "NAME TIME" in the file "notes" beside the layout, on the
# monotonic clock.
SERVER = r'''#!/usr/bin/python3
import http.server, json, os, sys, threading, time
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
pages = {}
for name in ("page", "frame"):
    with open(os.path.join(root, name + ".html"), "rb") as f:
        pages[name] = f.read()
class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        page = pages["frame" if self.path.startswith("/frame") else "page"]
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"])).decode()
        with open(os.path.join(root, "notes"), "a") as f:
            f.write(f"{body} {time.monotonic()}\n")
        self.send_response(204)
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
threading.Thread(target=server.serve_forever, daemon=True).start()
os.write(1, (json.dumps({"url": f"http://127.0.0.1:{server.server_address[1]}/"}) + "\n").encode())
sys.stdin.read()
'''

# The page: gets ready, waits for the go-ahead (a quiet moment for the memory
# "before"), notes "start", floods, notes "end" with what it saw.
PAGE = r'''<!doctype html><html><head><meta charset=utf-8><script>
const note = (text) => fetch("/note", {method: "POST", body: text});
const core = window.__hote__.core;
const settled = async (calls) => {
  const answers = await Promise.allSettled(calls);
  const answered = answers.filter((a) => a.status === "fulfilled").length;
  const refused = answers.find((a) => a.status === "rejected");
  return `${answered} of ${answers.length} answered` +
         (refused ? `, the others: ${refused.reason.message}` : "");
};
const frames = [];
const ready = {
  address() {
    history.pushState(null, "", "/" + "a".repeat(2 * 1000 * 1000));
  },
  async frames() {
    const loaded = [];
    for (let i = 0; i < 16; i++) {
      const frame = document.createElement("iframe");
      loaded.push(new Promise((resolve) => frame.addEventListener("load", resolve)));
      frame.src = `http://localhost:${location.port}/frame`;
      document.body.appendChild(frame);
      frames.push(frame);
    }
    await Promise.all(loaded);
  },
};
const floods = {
  async maximal() {
    const rgba = new Uint8Array(1024 * 1024 * 4).fill(255);
    const until = performance.now() + 8000;
    let made = 0, failed = "";
    while (performance.now() < until) {
      try {
        const image = await window.__hote__.image.Image.new(rgba, 1024, 1024);
        const read = await image.rgba();
        await image.close();
        made += read.length === rgba.length ? 1 : 0;
      } catch (error) {
        failed = error.message;
      }
    }
    return `${made} images made and read back` + (failed ? `, error: ${failed}` : "");
  },
  async oversized() {
    const text = "x".repeat(100 * 1000 * 1000);
    const until = performance.now() + 8000;
    let refused = 0, answered = 0, error = "";
    while (performance.now() < until) {
      try {
        await core.invoke("plugin:app|version", {text});
        answered++;
      } catch (failure) {
        refused++;
        error = failure.message;
      }
    }
    return `${answered} answered, ${refused} refused: ${error}`;
  },
  async small() {
    return settled(Array.from({length: 100000}, () => core.invoke("plugin:app|version")));
  },
  async address() {
    return settled(Array.from({length: 2000}, () => core.invoke("plugin:app|version")));
  },
  async frames() {
    const said = [];
    await new Promise((resolve) => {
      window.addEventListener("message", (event) => {
        said.push(event.data);
        if (said.length === frames.length) {
          resolve();
        }
      });
      for (const frame of frames) {
        frame.contentWindow.postMessage("go", "*");
      }
    });
    const inOrder = said.filter((text) => text.endsWith("in order")).length;
    return `${frames.length} frames, ${inOrder} with their answers in order; the first: ` +
           said[0];
  },
  async kept() {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1024;
    const context = canvas.getContext("2d");
    context.fillStyle = "#336699";
    context.fillRect(0, 0, 1024, 1024);
    const png = await new Promise((done) => canvas.toBlob(done, "image/png"));
    const bytes = new Uint8Array(await png.arrayBuffer());
    const kept = [];
    let refused = 0, error = "";
    for (let i = 0; i < 400; i++) {
      try {
        kept.push(await window.__hote__.image.Image.fromBytes(bytes));
      } catch (failure) {
        refused++;
        error = failure.message;
      }
    }
    return `${kept.length} images kept, ${refused} refused` + (error ? `: ${error}` : "");
  },
};
// The pages that keep what they made go once they have said so.
const goes = {kept: true};
window.addEventListener("load", async () => {
  await (ready[KIND] || (() => {}))();
  await note("loaded");
  await new Promise((resolve) => setTimeout(resolve, GO_AFTER_MS));
  await note("start");
  const said = await floods[KIND]();
  await note("end " + said);
  if (goes[KIND]) {
    location.href = "about:blank";
  }
});
</script></head><body style="margin:0;height:100vh;background:#203040"></body></html>'''

# A frame of another origin: on the go-ahead, makes its calls at once and
# tells the page around it how many were answered, and whether in the order
# they were made.
FRAME = r'''<!doctype html><html><head><meta charset=utf-8><script>
window.addEventListener("message", async (event) => {
  const settled = [];
  const calls = Array.from({length: 20000}, (_, i) =>
      window.__hote__.core.invoke("plugin:app|version").finally(() => settled.push(i)));
  const answers = await Promise.allSettled(calls);
  const inOrder = settled.every((i, at) => i === at);
  const refused = answers.find((a) => a.status === "rejected");
  event.source.postMessage(`${answers.length} settled (${refused ? refused.reason.message : ""}), ` +
                           (inOrder ? "in order" : "out of order"), "*");
});
</script></head><body></body></html>'''

# The quiet moment before the flood, when "before" is read.
GO_AFTER_MS = 3000
# How long after the flood "after" is read.
SETTLE_S = 10.0
CLICK_EVERY_S = 0.02


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def notes_of(root):
    path = root / "notes"
    found = {}
    if path.exists():
        for line in path.read_text().splitlines():
            name, _, rest = line.partition(" ")
            detail, _, stamp = rest.rpartition(" ")
            found[name] = (float(stamp), detail)
    return found


class Prober:
    """Clicks on the window and pings it at once; notes when each click was
    sent and when the window answered the ping that followed it."""

    def __init__(self, xvfb, window):
        self.xvfb = xvfb
        self.display = xvfb.connection
        self.window = self.display.create_resource_object("window", window)
        geometry = xvfb.geometry(window)
        self.x = geometry["x"] + geometry["width"] // 2
        self.y = geometry["y"] + geometry["height"] // 2
        self.protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.ping = self.display.intern_atom("_NET_WM_PING")
        self.display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.sent = {}
        self.answered = {}

    def click(self):
        stamp = len(self.sent) + 1
        self.sent[stamp] = time.monotonic()
        self.xvfb.click(self.x, self.y)
        message = protocol.event.ClientMessage(
            window=self.window, client_type=self.protocols,
            data=(32, [self.ping, stamp, self.window.id, 0, 0]))
        self.window.send_event(message, event_mask=0)
        self.display.flush()

    def take_answers(self, timeout):
        select.select([self.display.fileno()], [], [], timeout)
        now = time.monotonic()
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == X.ClientMessage and event.client_type == self.protocols:
                self.answered.setdefault(event.data[1][1], now)

    def delays(self, start, end, now):
        """How late each click sent between start and end was handled; one
        not handled yet counts with its delay so far. And how many those are."""
        within = [(stamp, sent) for stamp, sent in self.sent.items() if start <= sent <= end]
        unanswered = sum(1 for stamp, _ in within if stamp not in self.answered)
        return [self.answered.get(stamp, now) - sent for stamp, sent in within], unanswered


def percentile(values, fraction):
    values = sorted(values)
    return values[min(len(values) - 1, int(fraction * len(values)))]


def run(build, xvfb, kind):
    with tempfile.TemporaryDirectory() as folder:
        layout = Layout(folder, os.path.join(build, "app", "coquille"))
        layout.place_server(SERVER)
        (layout.root / "page.html").write_text(
            PAGE.replace("KIND", repr(kind)).replace("GO_AFTER_MS", str(GO_AFTER_MS)))
        (layout.root / "frame.html").write_text(FRAME)
        shell = Shell(layout, xvfb)
        try:
            window = shell.wait_window()
            pid = shell.process.pid
            deadline = time.monotonic() + 60
            while "loaded" not in notes_of(layout.root):
                if time.monotonic() > deadline:
                    sys.exit(f"the flood page did not load:\n{shell.stderr()}")
                time.sleep(0.05)
            prober = Prober(xvfb, window)
            before, samples = [], []
            started = ended = None
            next_click = time.monotonic()
            deadline = time.monotonic() + 300
            while True:
                now = time.monotonic()
                if now > deadline:
                    sys.exit(f"the {kind} flood did not end within 300 s")
                notes = notes_of(layout.root)
                if started is None:
                    if "start" in notes:
                        started = notes["start"][0]
                    else:
                        before.append(rss_kib(pid))
                elif ended is None and "end" in notes:
                    ended, said = notes["end"]
                elif ended is not None and now > ended + SETTLE_S:
                    break
                if started is not None:
                    samples.append(rss_kib(pid))
                if started is not None and ended is None and now >= next_click:
                    prober.click()
                    next_click = now + CLICK_EVERY_S
                prober.take_answers(0.005)
            after = rss_kib(pid)
            delays, unanswered = prober.delays(started, ended, time.monotonic())
        finally:
            shell.stop()
    before_mib = sum(before[-20:]) / len(before[-20:]) / 1024
    print(f"{kind}: {said}")
    print(f"  flood {ended - started:.1f} s, {len(delays)} clicks in it, "
          f"{unanswered} never handled")
    if delays:
        print(f"  click handled late by: p50 {percentile(delays, 0.5) * 1000:.1f} ms, "
              f"p95 {percentile(delays, 0.95) * 1000:.1f} ms, "
              f"max {max(delays) * 1000:.1f} ms (goals: p95 <= 100 ms, max <= 250 ms)")
    print(f"  resident memory: before {before_mib:.1f} MiB, peak {max(samples) / 1024:.1f} MiB, "
          f"{SETTLE_S:.0f} s after {after / 1024:.1f} MiB, "
          f"{(after / 1024 - before_mib) * 1.048576:+.1f} MB (goal: within 20 MB)")


def main():
    build = sys.argv[1]
    kinds = sys.argv[2:] or ["maximal", "oversized", "small", "kept", "address", "frames"]
    xvfb = Xvfb()
    try:
        for kind in kinds:
            run(build, xvfb, kind)
            sys.stdout.flush()
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
