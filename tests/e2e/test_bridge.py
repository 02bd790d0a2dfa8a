"""The bridge from the server's pages to the host, and the access policy that
decides every call. The server's pages make the calls and report what they
got back to the server, which leaves each report in a file for the test."""

import json
import os
import subprocess

import pytest

from desktop import colour, wait_for
from servers import script
from shell import Layout, Shell

# Serves the pages of pages.json (written by the test) on two ports of
# 127.0.0.1, "{MAIN}", "{SECOND}" and "{ROOT}" in them replaced; records each
# request in "requests" and each POSTed report in "reports"; then announces
# the main port's address with the path the test wrote in "first".
SERVER = script(r'''
import urllib.parse

with open(os.path.join(ROOT, "pages.json")) as f:
    PAGES = json.load(f)
PORTS = {}

class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        address = urllib.parse.urlsplit(self.path)
        record("requests", self.headers.get("Host", "") + address.path)
        page = PAGES.get(address.path)
        if page is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        for name, value in (("MAIN", PORTS["main"]), ("SECOND", PORTS["second"]),
                            ("ROOT", json.dumps(ROOT))):
            page = page.replace("{" + name + "}", str(value))
        body = page.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        with open(os.path.join(ROOT, "reports"), "ab") as f:
            f.write(body.replace(b"\n", b" ") + b"\n")
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass

for name in ("main", "second"):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    PORTS[name] = server.server_address[1]
with open(os.path.join(ROOT, "first")) as f:
    announce(f"http://127.0.0.1:{PORTS['main']}" + f.read().strip())
wait_for_end_of_input()
''')

# What every page can use: attempt(name, args) makes one call and says how
# it went; report(label, value) sends a report to the page's own server.
HELPERS = """<script>
async function attempt(name, args) {
  try {
    return {ok: await window.__hote__.core.invoke(name, args || {})};
  } catch (error) {
    return {error: error.message, type: error.constructor.name};
  }
}
function report(label, value) {
  // Without the page's address, which may be longer than the server reads.
  return fetch("/report", {method: "POST", mode: "no-cors", referrerPolicy: "no-referrer",
                           body: JSON.stringify({label, value})});
}
</script>"""


def page(body, head=""):
    return ("<!doctype html><html><head><meta charset=utf-8>" + HELPERS + head +
            "</head><body>" + body + "</body></html>")


def refusal(name):
    return f"Command {name} not allowed by ACL"


# What the granted calls answer: the window's title and the program's version.
TITLE = {"ok": "TAVRO"}
VERSION = {"ok": "1.6.98"}


class Bridge:
    """The program with the scripted server serving these pages."""

    def __init__(self, start, layout, pages, first):
        self.layout = layout
        (layout.root / "pages.json").write_text(json.dumps(pages))
        (layout.root / "first").write_text(first)
        layout.place_server(SERVER)
        self.shell = start()
        self.window = self.shell.wait_window()

    def reports(self, count, timeout=60):
        """The first `count` reports, as {label: value}."""
        path = self.layout.root / "reports"

        def enough():
            lines = path.read_text().splitlines() if path.exists() else []
            return lines[:count] if len(lines) >= count else None

        lines = wait_for(enough, timeout, f"{count} reports from the pages")
        found = {}
        for line in lines:
            entry = json.loads(line)
            found[entry["label"]] = entry["value"]
        return found

    def requests(self):
        path = self.layout.root / "requests"
        return path.read_text().splitlines() if path.exists() else []


# The table of calls each page makes, with the arguments that would leave a
# trace if a call the policy refuses were carried out all the same.
CALLS = """[
  ["plugin:window|title", {}],
  ["plugin:app|version", {}],
  ["plugin:window|set_title", {"title": "changed"}],
  ["plugin:window|close", {}],
  ["plugin:webview|print", {}],
  ["plugin:shell|execute", {"program": "/usr/bin/touch", "args": [{ROOT} + "/executed"]}],
  ["plugin:shell|spawn", {"program": "/usr/bin/touch", "args": [{ROOT} + "/spawned"],
                          "on_event": 1}],
  ["plugin:shell|kill", {"pid": 1}],
  ["plugin:shell|stdin_write", {"pid": 1, "data": "x"}],
  ["plugin:shell|open", {"path": "https://example.com/"}],
  ["plugin:unknown|thing", {}],
  ["version", {}]
]"""

TABLE_PAGE = page("", head="""<script>
const early = typeof window.__hote__;
(async () => {
  const results = {early, groups: Object.keys(window.__hote__).sort(),
                   shell: Object.keys(window.__hote__.shell).sort(),
                   handler: typeof (window.webkit && window.webkit.messageHandlers &&
                                    window.webkit.messageHandlers.hote)};
  for (const [name, args] of """ + CALLS + """) {
    results[name] = await attempt(name, args);
  }
  await report(location.href, results);
  if (location.hostname === "127.0.0.1") {
    location.assign("http://localhost:{MAIN}/");
  }
})();
</script>""")


def test_pages_get_the_granted_operations_and_the_exact_refusal_for_the_rest(
        start, layout):
    bridge = Bridge(start, layout, {"/a/b": TABLE_PAGE, "/": TABLE_PAGE}, "/a/b?x=1#y")
    reports = bridge.reports(2)
    main_port = bridge.requests()[0].split(":")[1].split("/")[0]
    granted = reports[f"http://127.0.0.1:{main_port}/a/b?x=1#y"]
    localhost = reports[f"http://localhost:{main_port}/"]

    for results in (granted, localhost):
        # The bridge object exists before the page's first script, in the
        # page's world, with the host's handler out of its reach.
        assert results["early"] == "object"
        assert results["groups"] == ["app", "core", "dpi", "event", "image", "menu", "mocks",
                                     "path", "shell", "tray", "webview", "webviewWindow",
                                     "window"]
        assert results["shell"] == ["Child", "Command", "EventEmitter", "open"]
        assert results["handler"] == "undefined"
        assert results["version"] == {"error": "Command version not found", "type": "Error"}

    # The loopback server's page: path, query and fragment play no part.
    assert granted["plugin:window|title"] == TITLE, granted
    assert granted["plugin:app|version"] == VERSION, granted
    for name in ("plugin:window|set_title", "plugin:window|close", "plugin:webview|print",
                 "plugin:shell|execute", "plugin:shell|spawn", "plugin:shell|kill",
                 "plugin:shell|stdin_write", "plugin:shell|open", "plugin:unknown|thing"):
        assert granted[name] == {"error": refusal(name), "type": "Error"}, name

    # The same server under another name matches no entry.
    for name, result in localhost.items():
        if name.startswith("plugin:"):
            assert result == {"error": refusal(name), "type": "Error"}, name

    for trace in ("executed", "spawned"):
        assert not (layout.root / trace).exists()
    assert bridge.shell.windows() == [bridge.window]
    assert "not allowed" not in bridge.shell.stderr()


FRAMES_PAGE = page("""
<iframe src="/frame?same"></iframe>
<iframe src="http://localhost:{MAIN}/frame?other-name"></iframe>
<iframe src="http://127.0.0.1:{SECOND}/frame?other-port"></iframe>
<iframe sandbox="allow-scripts" src="/frame?sandboxed"></iframe>
<script>
attempt("plugin:window|title").then((result) => report("top", {title: result}));
</script>""")

FRAME_PAGE = page("""<script>
(async () => {
  const results = {title: await attempt("plugin:window|title"),
                   handler: typeof (window.webkit && window.webkit.messageHandlers &&
                                    window.webkit.messageHandlers.hote)};
  try {
    results.parent = typeof parent.document;
  } catch (error) {
    results.parent = error.name;
  }
  await report(location.search.slice(1), results);
})();
</script>""")


def test_a_frame_of_another_origin_cannot_borrow_the_grant_of_the_page_around_it(
        start, layout):
    bridge = Bridge(start, layout, {"/": FRAMES_PAGE, "/frame": FRAME_PAGE}, "/")
    reports = bridge.reports(5)
    assert reports["top"]["title"] == TITLE, reports

    # A frame of the page's own origin shares its page's decision.
    assert reports["same"]["title"] == TITLE, reports
    assert reports["same"]["parent"] == "object"

    # Another origin: another name for the server, another port of the
    # address the policy grants, or the page's own address in a sandbox.
    for name in ("other-name", "other-port", "sandboxed"):
        assert reports[name]["title"] == {"error": refusal("plugin:window|title"),
                                          "type": "Error"}, name
        assert reports[name]["parent"] == "SecurityError", name
    for name, results in reports.items():
        if name != "top":
            assert results["handler"] == "undefined", name


# A page that history.pushState makes 2 MB long: its many calls are still
# all answered, decided with the address it is at; the same page under
# another name for the server is refused them. Each page's answers, all
# alike, are reported once.
HUGE_PAGE = page("", head="""<script>
(async () => {
  history.pushState(null, "", "/huge/" + "a".repeat(2000000));
  const answers = await Promise.all(
      Array.from({length: 100}, () => attempt("plugin:window|title")));
  await report(location.hostname, {
    length: location.href.length,
    answers: [...new Set(answers.map((answer) => JSON.stringify(answer)))].map(JSON.parse),
  });
  if (location.hostname === "127.0.0.1") {
    location.assign("http://localhost:{MAIN}/");
  }
})();
</script>""")


def test_a_page_at_an_address_made_huge_gets_the_answers_its_origin_gets(start, layout):
    bridge = Bridge(start, layout, {"/": HUGE_PAGE}, "/")
    reports = bridge.reports(2, timeout=120)
    main_port = bridge.requests()[0].split(":")[1].split("/")[0]
    address = len(f"http://127.0.0.1:{main_port}/huge/") + 2000000
    assert reports["127.0.0.1"] == {"length": address, "answers": [TITLE]}
    assert reports["localhost"] == {"length": address - len("127.0.0.1") + len("localhost"),
                                    "answers": [{"error": refusal("plugin:window|title"),
                                                 "type": "Error"}]}


# Calls in batches until told to stop: how many, whether each batch settled
# in the order its calls were made, and the distinct answers.
FLOOD = """<script>
async function flood(size, stopped) {
  let calls = 0, inOrder = true;
  const answers = new Set();
  while (!stopped()) {
    const order = [];
    const batch = await Promise.all(Array.from({length: size}, (_, i) =>
        attempt("plugin:window|title").then((answer) => {
          order.push(i);
          return answer;
        })));
    calls += batch.length;
    inOrder = inOrder && order.every((call, at) => call === at);
    batch.forEach((answer) => answers.add(JSON.stringify(answer)));
  }
  return {calls, inOrder, answers: [...answers].map(JSON.parse)};
}
</script>"""

# Frames of another origin (the server under another name) flood the host
# with calls, which it refuses, while the page around them makes its own,
# which it grants. The flood goes on until the page has had the clicks the
# test makes on it; then each frame and the page tell how their calls went.
FLOOD_PAGE = page("""<div id="frames" style="position:fixed;left:0;top:0;width:80px;height:80px;
overflow:hidden"></div>""", head=FLOOD + """<script>
const FRAMES = 16, CLICKS = 3;
let clicks = 0, clicked;
const allClicked = new Promise((resolve) => clicked = resolve);
document.addEventListener("click", (event) => {
  if (event.isTrusted && ++clicks === CLICKS) {
    clicked();
  }
});
window.addEventListener("load", async () => {
  const frames = [];
  const loaded = [];
  for (let i = 0; i < FRAMES; i++) {
    const frame = document.createElement("iframe");
    loaded.push(new Promise((resolve) => frame.addEventListener("load", resolve)));
    frame.src = "http://localhost:{MAIN}/frame";
    document.getElementById("frames").appendChild(frame);
    frames.push(frame);
  }
  await Promise.all(loaded);
  const told = new Promise((resolve) => {
    const said = [];
    window.addEventListener("message", (event) => {
      said.push(event.data);
      if (said.length === FRAMES) {
        resolve(said);
      }
    });
  });
  frames.forEach((frame) => frame.contentWindow.postMessage("go", "*"));
  let stop = false;
  const own = flood(50, () => stop);
  await report("flooding", true);
  await allClicked;
  stop = true;
  frames.forEach((frame) => frame.contentWindow.postMessage("stop", "*"));
  await report("flood", {frames: await told, own: await own, clicks});
});
</script>""")

FLOOD_FRAME = page("", head=FLOOD + """<script>
let stop = false;
window.addEventListener("message", async (event) => {
  if (event.data === "stop") {
    stop = true;
  } else {
    event.source.postMessage(await flood(500, () => stop), "*");
  }
});
</script>""")


def test_frames_flooding_the_host_have_every_call_answered_and_the_window_its_clicks(
        start, layout, xserver):
    bridge = Bridge(start, layout, {"/": FLOOD_PAGE, "/frame": FLOOD_FRAME}, "/")
    assert bridge.reports(1, timeout=60) == {"flooding": True}
    # On the page, away from the frames.
    geometry = xserver.geometry(bridge.window)
    for _ in range(3):
        xserver.click(geometry["x"] + geometry["width"] // 2,
                      geometry["y"] + geometry["height"] // 2)
    flood = bridge.reports(2, timeout=120)["flood"]
    assert flood["clicks"] == 3
    assert flood["own"]["calls"] > 0 and flood["own"]["inOrder"], flood["own"]
    assert flood["own"]["answers"] == [TITLE]
    assert len(flood["frames"]) == 16
    for frame in flood["frames"]:
        assert frame["calls"] > 0 and frame["inOrder"], frame
        assert frame["answers"] == [{"error": refusal("plugin:window|title"),
                                     "type": "Error"}], frame


LINKS_PAGE = page("""
<a id="web" target="_blank" href="/elsewhere">own server</a>
<a id="secure" target="_blank" href="https://example.com/">secure</a>
<a id="mail" target="_blank" href="mailto:someone@example.com">mail</a>
<a id="phone" target="_blank" href="tel:0123456789">phone</a>
<a id="nested" target="_blank" href="https://example.com/nested"><span id="inner">in</span></a>
<a id="same-window" href="/elsewhere">same window</a>
<a id="other-scheme" target="_blank" href="ftp://example.com/">ftp</a>
<a id="named-target" target="other" href="https://example.com/">named target</a>
<span id="no-link">no link</span>
<a id="whole" target="_blank" href="/whole"
   style="position:fixed;left:0;bottom:0;width:100vw;height:50vh;display:block"></a>
<script>
// The page's own listener comes after the routing one: it notes whether the
// click was cancelled, then cancels it itself, so that the page stays.
const seen = {};
document.addEventListener("click", (event) => {
  seen[event.target.id] = {cancelled: event.defaultPrevented, trusted: event.isTrusted};
  event.preventDefault();
  if (event.isTrusted) {
    report("real click", seen).then(() => report("still here", location.href));
  }
});
window.addEventListener("load", () => {
  for (const id of ["web", "secure", "mail", "phone", "inner", "same-window", "other-scheme",
                    "named-target", "no-link"]) {
    document.getElementById(id).click();
  }
  report("clicks", seen);
});
</script>""")

SCHEME_HANDLERS = [f"x-scheme-handler/{s}" for s in ("http", "https", "mailto", "tel")]


def test_links_for_a_new_window_neither_navigate_nor_open_and_others_are_left_alone(
        start, layout, xserver):
    notes = layout.install_recorder(SCHEME_HANDLERS, "%u")
    bridge = Bridge(start, layout, {"/": LINKS_PAGE}, "/")
    clicks = bridge.reports(1)["clicks"]
    routed = {"web", "secure", "mail", "phone", "inner"}
    for id, seen in clicks.items():
        assert seen["cancelled"] == (id in routed), (id, clicks)

    # A real click, through the X server, on the link that covers the page.
    geometry = xserver.geometry(bridge.window)
    xserver.run_tool("xdotool", "mousemove", str(geometry["x"] + geometry["width"] // 2),
                     str(geometry["y"] + geometry["height"] - 20), "click", "1")
    reports = bridge.reports(3)
    assert reports["real click"]["whole"] == {"cancelled": True, "trusted": True}
    assert reports["still here"].endswith("/")

    # Nothing went elsewhere, and nothing was opened: once the system's own
    # opener, asked now, has reached the recorder, it has noted that alone.
    assert [path for path in bridge.requests() if path.endswith(("/elsewhere", "/whole"))] == []
    subprocess.run(["gio", "open", "tel:0000"], env=dict(layout.env, DISPLAY=xserver.name),
                   check=True, timeout=20, capture_output=True)
    wait_for(notes.exists, 20, "the recorder to note the control address")
    assert notes.read_text().split() == ["tel:0000"]
    assert bridge.shell.windows() == [bridge.window]


# What the program's waiting page (at app://local/, in the main window) calls,
# in the order of tests/e2e/calling_waiting_page/index.html: each answer shows
# as a square, green when it is the one expected.
WAITING_PAGE_CALLS = ["bridge object before the page's scripts", "plugin:app|version",
                      "plugin:window|title", "plugin:window|set_title", "plugin:window|close",
                      "plugin:webview|print", "plugin:shell|execute", "plugin:shell|spawn",
                      "plugin:shell|kill", "plugin:shell|stdin_write", "plugin:shell|open",
                      "version"]
AS_EXPECTED, NOT_AS_EXPECTED = colour("#00ff00"), colour("#ff0000")


def test_the_waiting_page_gets_its_grant_and_the_exact_refusals(tmp_path, xserver):
    program = os.environ.get("COQUILLE_CALLING_WAITING_PAGE")
    if not program:
        pytest.fail("COQUILLE_CALLING_WAITING_PAGE must name the program built with a "
                    "calling waiting page (ctest sets it)")
    # The quiet stand-in of the layout never announces: the waiting page stays.
    shell = Shell(Layout(tmp_path, program), xserver)
    try:
        area = xserver.geometry(shell.wait_window())

        def answered():
            squares = xserver.grab(area["x"], area["y"] + 10, 20 * len(WAITING_PAGE_CALLS), 1)[0]
            seen = squares[10::20]
            return seen if all(s in (AS_EXPECTED, NOT_AS_EXPECTED) for s in seen) else None

        seen = wait_for(answered, 60, "the waiting page's answers")
        assert [name for name, s in zip(WAITING_PAGE_CALLS, seen) if s != AS_EXPECTED] == []
        assert "not allowed" not in shell.stderr()
    finally:
        shell.stop()
