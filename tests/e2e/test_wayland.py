"""The program in a Wayland session: a Wayland client of Weston, with the
compositor's X server in DISPLAY as a desktop gives it. Its main path runs as
under X11 (the window on the waiting page, the server's page, a download
opened, the window closed by its own close button and the server ended);
what only X11 has is refused with its reason, and the tray is a
status-notifier item."""

import json
from pathlib import Path

from gi.repository import GLib

from desktop import colour, wait_for
from servers import script
from shell import process_gone
from test_families import ok, run_page
from wayland import OUTPUT_HEIGHT, OUTPUT_WIDTH, area_of

WAITING_PAGE = colour("#0f172a")
BAR = (colour("#1e293b"), colour("#38bdf8"))
SERVER_PAGE = colour("#123456")
REPORT = b"eleve;note\n" * 2000

# Announces its page once the test creates "go"; the page tells the server it
# has loaded, then follows a link to a CSV file that comes as an attachment.
SERVER = script(r'''
record("pid", os.getpid())
PAGE = b"""<!doctype html><html><head><meta charset=utf-8><title>poste</title>
<style>html,body{margin:0;height:100%;background:#123456}</style></head><body><script>
fetch("/loaded").then(() => {
    const link = document.createElement("a");
    link.href = "/files/rapport.csv";
    document.body.appendChild(link);
    link.click();
});
</script></body></html>"""

class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        record("requests", self.path)
        headers = {"Content-Type": "text/html; charset=utf-8"}
        body = PAGE if self.path == "/" else b""
        if self.path == "/files/rapport.csv":
            headers = {"Content-Type": "text/csv",
                       "Content-Disposition": 'attachment; filename="rapport.csv"'}
            body = b"eleve;note\n" * 2000
        self.send_response(200)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
threading.Thread(target=server.serve_forever, daemon=True).start()
wait_for_file("go")
announce(f"http://127.0.0.1:{server.server_address[1]}/")
wait_for_end_of_input()
''')


def notes(layout, name):
    path = layout.root / name
    return path.read_text().split() if path.exists() else []


def shows(xserver, wanted):
    """The window's client area, once the colour fills 1280 x 800 of the screen."""
    found = area_of(xserver, wanted)
    return found if found and (found["width"], found["height"]) == (1280, 800) else None


def bar_shows(xserver, area):
    """The waiting page's bar, in a band around the middle of its column."""
    middle = area["x"] + area["width"] // 2
    top = area["y"] + area["height"] // 2 - 60
    return any(pixel in BAR for (pixel,) in xserver.grab(middle, top, 1, 121))


def close_button(xserver, area):
    """The middle of the cross in the window's title bar, which GTK draws
    itself on Wayland, right above the client area: the light band there,
    without the desktop's background above it, whose height follows the
    theme's fonts."""
    left = area["x"] + area["width"] - 60
    column = [pixel for (pixel,) in xserver.grab(left, area["y"] - 80, 1, 80)]
    height = next((n for n, pixel in enumerate(reversed(column)) if sum(pixel) <= 450), 80)
    assert height > 0, "no title bar above the window's client area"
    top = area["y"] - height
    strip = xserver.grab(left, top, 60, height)
    dark = [(x, y) for y, row in enumerate(strip) for x, pixel in enumerate(row)
            if sum(pixel) < 300]
    assert dark, "no close button above the window's client area"
    return (left + sum(x for x, _ in dark) // len(dark), top + sum(y for _, y in dark) // len(dark))


def close_pointing(wayland, xserver, area):
    """Clicks the close button once the pointer is seen on it: GTK draws a
    hovered button with a background of its own."""
    x, y = close_button(xserver, area)
    idle = xserver.grab(x - 10, y - 10, 21, 21)
    wayland.point(xserver, x, y)
    wait_for(lambda: xserver.grab(x - 10, y - 10, 21, 21) != idle, 10,
             "the close button to show the pointer on it")
    xserver.click(x, y)


def hide_system_applications(layout):
    """The system's MIME database and settings schemas, none of its applications."""
    system = layout.root / "system-data"
    system.mkdir()
    for shared in ("mime", "glib-2.0"):
        (system / shared).symlink_to(Path("/usr/share") / shared)
    layout.env["XDG_DATA_DIRS"] = str(system)


def test_the_main_path_runs_on_wayland(wayland, start, layout, xserver):
    layout.place_server(SERVER)
    opened = layout.install_recorder(["text/csv"], "%f")
    hide_system_applications(layout)
    (layout.config_home / "user-dirs.dirs").write_text(
        'XDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n')
    shell = start()

    waiting = wait_for(lambda: shows(xserver, WAITING_PAGE), 60, "the waiting page")
    wait_for(lambda: bar_shows(xserver, waiting), 20, "the waiting page's bar")
    # A Wayland client: no window of the program's on the X server.
    assert shell.windows() == []

    (layout.root / "go").touch()
    area = wait_for(lambda: shows(xserver, SERVER_PAGE), 60, "the server's page")
    assert area == waiting
    saved = layout.home / "Téléchargements" / "rapport.csv"
    wait_for(lambda: saved.is_file() and saved.read_bytes() == REPORT, 30, "the download")
    wait_for(lambda: notes(layout, opened.name) == [str(saved)], 30, "the download opened")
    assert notes(layout, "requests") == ["/", "/loaded", "/files/rapport.csv"]

    close_pointing(wayland, xserver, area)
    assert shell.wait_exit() == 0, shell.stderr()
    (server,) = notes(layout, "pid")
    wait_for(lambda: process_gone(int(server)), 20, "the server to end")
    # In a session with its bus and its desktop portal, neither the program
    # nor the engine has anything to say.
    assert shell.stderr() == ""


def test_a_tray_icon_is_a_status_notifier_item_on_wayland(wayland, bus, watcher, start, layout):
    # The page's window is not looked for on the X server (framed).
    _, _, answers = run_page(start, layout, "without", """
    await attempt("new", () => hote.tray.TrayIcon.new({id: "horloge"}));
""", framed=True)
    assert answers == {"new": {"error": "the desktop has no notification area (no "
                               "status-notifier watcher on the session bus; the XEmbed tray "
                               "needs an X11 display)"}}

    running = watcher()
    _, _, answers = run_page(start, layout, "with", """
    const action = (event) => fetch("/report/click", {method: "POST", body: JSON.stringify(event)});
    await attempt("new", async () => (await hote.tray.TrayIcon.new({id: "horloge", action})).id);
""", framed=True)
    assert answers == {"new": ok("horloge")}
    (registration,) = wait_for(running.registrations, 20, "the item to register")
    bus.call(registration["sender"], registration["service"], "org.kde.StatusNotifierItem",
             "Activate", GLib.Variant("(ii)", (0, 0)))
    click = layout.root / "report-click"
    wait_for(click.exists, 20, "the page to hear the click")
    assert json.loads(click.read_text()) == {"type": "Click", "id": "horloge", "button": "Left"}


def test_window_facts_on_wayland_and_the_positions_it_keeps(wayland, start, layout):
    _, _, answers = run_page(start, layout, "window", """
    const current = hote.window.getCurrentWindow();
    for (const name of ["title", "innerSize", "innerPosition", "outerPosition", "outerSize",
                        "scaleFactor"]) {
        await attempt(name, () => current[name]());
    }
    const view = hote.webview.getCurrentWebview();
    await attempt("webview", async () => [await view.position(), await view.size()]);
    await attempt("cursor", () => hote.window.cursorPosition());
    await attempt("monitors", async () => (await hote.window.availableMonitors()).map(
        (monitor) => [monitor.size, monitor.position]));
    await attempt("toggle", () => current.toggleMaximize());
    await attempt("maximised", () => poll(() => current.isMaximized()));
""", framed=True)
    refused = {"error": "positions on the screen are not known under Wayland, whose compositor "
                        "keeps them"}
    # The frame is the title bar GTK draws above the client area.
    outer = answers.pop("outerSize")["ok"]
    assert outer["width"] == 1280 and 800 < outer["height"] < 900, outer
    assert answers == {
        "title": ok("TAVRO"),
        "innerSize": ok({"type": "Physical", "width": 1280, "height": 800}),
        "innerPosition": refused,
        "outerPosition": refused,
        "scaleFactor": ok(1),
        "webview": ok([{"type": "Physical", "x": 0, "y": 0},
                       {"type": "Physical", "width": 1280, "height": 800}]),
        "cursor": refused,
        "monitors": ok([[{"type": "Physical", "width": OUTPUT_WIDTH, "height": OUTPUT_HEIGHT},
                         {"type": "Physical", "x": 0, "y": 0}]]),
        "toggle": ok(None),
        "maximised": ok(True),
    }
