"""The host's families of operations, called through the bridge from a page
of the local server: each page runs its calls, reports the answers to the
server over HTTP, and the test checks them against the X server, GTK's
desktop programs and the file system."""

import json
import os
import posixpath
import struct
import subprocess
import zlib

import pytest

from desktop import wait_for
from servers import script

# Serves the pages the test leaves in ROOT/pages and notes each report a page
# posts to /report/NAME in ROOT/report-NAME.
FAMILIES_SERVER = script(r'''
class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        name = os.path.basename(self.path.split("?")[0]) or "index.html"
        try:
            with open(os.path.join(ROOT, "pages", name), "rb") as f:
                body = f.read()
        except OSError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type",
                         "image/png" if name.endswith(".png") else "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        path = os.path.join(ROOT, "report-" + os.path.basename(self.path))
        with open(path + ".part", "wb") as f:
            f.write(body)
        os.replace(path + ".part", path)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
threading.Thread(target=server.serve_forever, daemon=True).start()
announce(f"http://127.0.0.1:{server.server_address[1]}/index.html")
wait_for_end_of_input()
''')

# Each page's script: `calls` is a list of [name, async function]; each
# answer is {"ok": value} or {"error": message}, in a report named REPORT.
PAGE = """<!doctype html><meta charset=utf-8><title>familles</title>
<script>
const hote = window.__hote__;
const answers = {};
async function attempt(name, call) {
    try {
        answers[name] = {ok: await call()};
    } catch (failure) {
        answers[name] = {error: failure.message};
    }
}
async function poll(condition, ms = 10000) {
    const end = Date.now() + ms;
    while (!(await condition())) {
        if (Date.now() > end) return false;
        await new Promise((done) => setTimeout(done, 50));
    }
    return true;
}
(async () => {
%s
    await fetch("/report/%s", {method: "POST", body: JSON.stringify(answers)});
})();
</script>
"""


def run_page(start, layout, name, body, framed=False):
    """Shows a page of the server running `body`; answers its report. A
    window that a window manager frames is no longer a child of the root,
    where the program's windows are looked for: it is not waited for."""
    pages = layout.root / "pages"
    pages.mkdir(exist_ok=True)
    (pages / "index.html").write_text(PAGE % (body, name))
    layout.place_server(FAMILIES_SERVER)
    shell = start()
    window = None if framed else shell.wait_window()
    report = layout.root / f"report-{name}"
    wait_for(report.exists, 60, f"the page's report {name!r}")
    return shell, window, json.loads(report.read_text())


def ok(value):
    return {"ok": value}


def physical_size(width, height):
    return {"type": "Physical", "width": width, "height": height}


def physical_position(x, y):
    return {"type": "Physical", "x": x, "y": y}


def test_app_answers_the_application_s_name_version_and_identifier(start, layout):
    _, _, answers = run_page(start, layout, "app", """
    for (const name of ["getName", "getVersion", "getIdentifier", "getHostVersion",
                        "getBundleType", "supportsMultipleWindows"]) {
        await attempt(name, () => hote.app[name]());
    }
""")
    assert answers == {
        "getName": ok("TAVRO"),
        "getVersion": ok("1.6.98"),
        "getIdentifier": ok("org.tavro.coquille"),
        "getHostVersion": ok("1.0.0"),
        "getBundleType": ok(None),
        "supportsMultipleWindows": ok(True),
    }


def test_window_and_webview_answer_what_the_x_server_sees(start, layout, xserver):
    _, window, answers = run_page(start, layout, "window", """
    const current = hote.window.getCurrentWindow();
    for (const name of ["title", "innerSize", "innerPosition", "outerSize", "scaleFactor",
                        "isVisible", "isMaximized", "isMinimized", "isFullscreen",
                        "isDecorated", "isResizable", "theme", "activityName"]) {
        await attempt(name, () => current[name]());
    }
    await attempt("windows", async () => (await hote.window.getAllWindows()).map((w) => w.label));
    await attempt("monitors", () => hote.window.availableMonitors());
    await attempt("webviewSize", () => hote.webview.getCurrentWebview().size());
    await attempt("webviewPosition", () => hote.webview.getCurrentWebview().position());
    await attempt("both", async () => {
        const both = hote.webviewWindow.getCurrentWebviewWindow();
        return [await both.title(), await both.size()];
    });
""")
    geometry = xserver.geometry(window)
    assert (geometry["width"], geometry["height"]) == (1280, 800)
    expected = {
        "title": ok("TAVRO"),
        "innerSize": ok(physical_size(1280, 800)),
        "innerPosition": ok(physical_position(geometry["x"], geometry["y"])),
        "outerSize": ok(physical_size(1280, 800)),
        "scaleFactor": ok(1),
        "isVisible": ok(True),
        "isMaximized": ok(False),
        "isMinimized": ok(False),
        "isFullscreen": ok(False),
        "isDecorated": ok(True),
        "isResizable": ok(True),
        "theme": ok("light"),
        "activityName": {"error": "activity_name is only available on Android"},
        "windows": ok(["principale"]),
        "webviewSize": ok(physical_size(1280, 800)),
        "webviewPosition": ok(physical_position(0, 0)),
        "both": ok(["TAVRO", physical_size(1280, 800)]),
    }
    for name, answer in expected.items():
        assert answers[name] == answer, name
    (monitor,) = answers["monitors"]["ok"]
    assert (monitor["size"], monitor["position"], monitor["scaleFactor"]) == (
        physical_size(1920, 1080), physical_position(0, 0), 1)


def test_toggle_maximize_maximises_under_a_window_manager(start, layout, xserver):
    manager = subprocess.Popen(["openbox", "--sm-disable"],
                               env={**os.environ, "DISPLAY": xserver.name},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        _, _, answers = run_page(start, layout, "maximize", """
    const current = hote.window.getCurrentWindow();
    // openbox frames the window soon after it maps.
    await poll(async () => (await current.outerSize()).height > (await current.innerSize()).height);
    await attempt("before", () => current.isMaximized());
    await attempt("toggle", () => current.toggleMaximize());
    await attempt("after", () => poll(() => current.isMaximized()));
    // The window manager may say so before it has given the window its new size.
    await poll(async () => (await current.innerSize()).width > 1280);
    await attempt("size", () => current.innerSize());
""", framed=True)
        (window,) = xserver.run_tool("xdotool", "search", "--onlyvisible", "--name", "^TAVRO$").split()
        state = xserver.properties(window, "_NET_WM_STATE")
    finally:
        manager.terminate()
        manager.wait(timeout=10)
    assert answers["before"] == ok(False)
    assert answers["toggle"] == ok(None)
    assert answers["after"] == ok(True)
    assert "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state
    assert answers["size"]["ok"]["width"] == 1920


def test_path_agrees_with_the_platform(start, layout):
    _, _, answers = run_page(start, layout, "path", """
    await attempt("join", () => hote.path.join("a", "b/", "../c", "/d", "e"));
    await attempt("join relative", () => hote.path.join("a", "b", "c.txt"));
    await attempt("normalize", () => hote.path.normalize("/a/./b/../c//d/"));
    await attempt("dirname", () => hote.path.dirname("/a/b/c.txt"));
    await attempt("basename", () => hote.path.basename("/a/b/c.txt", ".txt"));
    await attempt("extname", () => hote.path.extname("/a/b/c.tar.gz"));
    await attempt("isAbsolute", () => hote.path.isAbsolute("a/b"));
    await attempt("resolve", () => hote.path.resolve("x", "../y"));
    for (const directory of ["home", "data", "config", "cache", "appData", "appConfig",
                             "appCache", "resource", "temp"]) {
        await attempt(directory, () => hote.path.resolveDirectory(directory));
    }
    await attempt("appData file", () => hote.path.resolveDirectory("appData", "notes/a.txt"));
    await attempt("escape", () => hote.path.resolveDirectory("appData", "../../etc"));
""")
    identifier = "org.tavro.coquille"
    env = layout.env
    expected = {
        "join": ok(posixpath.join("a", "b/", "../c", "/d", "e")),
        "join relative": ok(posixpath.join("a", "b", "c.txt")),
        "normalize": ok(posixpath.normpath("/a/./b/../c//d/")),
        "dirname": ok(posixpath.dirname("/a/b/c.txt")),
        "basename": ok("c"),
        "extname": ok("gz"),
        "isAbsolute": ok(False),
        # The program runs in its own folder.
        "resolve": ok(posixpath.normpath(posixpath.join(str(layout.folder), "x", "../y"))),
        "home": ok(env["HOME"]),
        "data": ok(env["XDG_DATA_HOME"]),
        "config": ok(env["XDG_CONFIG_HOME"]),
        "cache": ok(env["XDG_CACHE_HOME"]),
        "appData": ok(posixpath.join(env["XDG_DATA_HOME"], identifier)),
        "appConfig": ok(posixpath.join(env["XDG_CONFIG_HOME"], identifier)),
        "appCache": ok(posixpath.join(env["XDG_CACHE_HOME"], identifier)),
        "resource": ok(str(layout.folder)),
        "temp": ok("/tmp"),
        "appData file": ok(posixpath.join(env["XDG_DATA_HOME"], identifier, "notes/a.txt")),
        "escape": {"error": "the path \"../../etc\" leads out of the appData directory"},
    }
    assert answers == expected


def png(width, height, rgba):
    """A PNG file of the pixels, written out by hand."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def test_images_round_trip_their_pixels(start, layout):
    pixels = [(i * 37) % 256 for i in range(4 * 3 * 4)]
    (layout.root / "pages").mkdir()
    (layout.root / "pages" / "carre.png").write_bytes(png(4, 3, pixels))
    _, _, answers = run_page(start, layout, "image", f"""
    const pixels = new Uint8Array({json.dumps(pixels)});
    const made = await hote.image.Image.new(pixels, 4, 3);
    await attempt("size", () => made.size());
    await attempt("rgba", async () => Array.from(await made.rgba()));
    const bytes = await (await fetch("/carre.png")).arrayBuffer();
    const decoded = await hote.image.Image.fromBytes(bytes);
    await attempt("png rgba", async () => Array.from(await decoded.rgba()));
    await attempt("close", () => made.close());
    await attempt("after close", () => made.size());
""")
    assert answers["size"] == ok({"width": 4, "height": 3})
    assert answers["rgba"] == ok(pixels)
    assert answers["png rgba"] == ok(pixels)
    assert answers["close"] == ok(None)
    assert answers["after close"]["error"].startswith("there is no resource with id ")


def test_image_paths_that_name_no_image_file_are_refused_and_the_program_goes_on(start, layout):
    fifo = layout.root / "tube.png"
    os.mkfifo(fifo)
    paths = {
        "/proc/self/pagemap": 'the image "/proc/self/pagemap" is larger than 64 MiB',
        "/proc/self/mem": 'cannot read the image "/proc/self/mem": Input/output error',
        str(fifo): f'cannot read the image "{fifo}": it is not a regular file',
        "/dev/zero": 'cannot read the image "/dev/zero": it is not a regular file',
        str(layout.root): f'cannot read the image "{layout.root}": it is a folder',
    }
    shell, _, answers = run_page(start, layout, "paths", f"""
    for (const path of {json.dumps(list(paths))}) {{
        await attempt(path, () => hote.image.Image.fromPath(path));
    }}
    await attempt("after", async () => (await hote.image.Image.new([1, 2, 3, 4], 1, 1)).size());
""")
    for path, error in paths.items():
        assert answers[path] == {"error": error}, path
    assert answers["after"] == ok({"width": 1, "height": 1})
    assert shell.process.poll() is None


def test_a_menu_is_built_read_back_and_shown_above_the_page(start, layout):
    _, _, answers = run_page(start, layout, "menu", """
    const {Menu, Submenu, MenuItem, CheckMenuItem, PredefinedMenuItem} = hote.menu;
    const file = await Submenu.new({text: "Fichier", items: [
        {id: "ouvrir", text: "Ouvrir", accelerator: "CmdOrCtrl+O"},
        await CheckMenuItem.new({id: "auto", text: "Auto", checked: true}),
        await PredefinedMenuItem.new({item: "Separator"}),
        await PredefinedMenuItem.new({item: "Quit", text: "Quitter"}),
    ]});
    const bar = await Menu.new({items: [file]});
    await attempt("items", async () => (await file.items()).map((item) => item.constructor.name));
    await attempt("texts", async () => Promise.all(
        (await file.items()).filter((item) => item.text).map((item) => item.text())));
    await attempt("get", async () => (await bar.get("auto")).isChecked());
    await attempt("changed", async () => {
        const auto = await bar.get("auto");
        await file.setText("Document");
        await auto.setChecked(false);
        await auto.setEnabled(false);
        return [await file.text(), await auto.isChecked(), await auto.isEnabled()];
    });
    await attempt("set", () => bar.setAsWindowMenu());
    await attempt("moved", () => poll(async () =>
        (await hote.webview.getCurrentWebview().position()).y > 0));
    await attempt("macOS", () => file.setAsHelpMenuForNSApp());
""")
    assert answers == {
        "items": ok(["MenuItem", "CheckMenuItem", "PredefinedMenuItem", "PredefinedMenuItem"]),
        "texts": ok(["Ouvrir", "Auto", "", "Quitter"]),
        "get": ok(True),
        "changed": ok(["Document", False, False]),
        "set": ok(None),
        "moved": ok(True),
        "macOS": {"error": "set_as_help_menu_for_nsapp is only available on macOS"},
    }


def test_an_emitted_event_reaches_the_listeners_of_its_target(start, layout):
    _, _, answers = run_page(start, layout, "event", """
    const heard = [];
    await hote.event.listen("ping", (message) => heard.push(message.payload));
    await hote.event.emit("ping", {n: 1});
    await hote.event.emitTo("principale", "ping", 2);
    await hote.event.emitTo("ailleurs", "ping", 3);
    // Events arrive in the order they were emitted: once this last one is
    // heard, one for another window would have been heard before it.
    await hote.event.emitTo("principale", "ping", "fin");
    await attempt("heard", async () => {
        await poll(() => heard.includes("fin"), 10000);
        return heard;
    });
    await attempt("bad name", () => hote.event.emit("a b"));
""")
    assert answers["heard"] == ok([{"n": 1}, 2, "fin"])
    assert answers["bad name"] == {
        "error": "the event name \"a b\" must be letters, digits and - / : _ only, and not empty"}


def test_a_tray_icon_needs_a_notification_area(start, layout, xserver):
    _, _, answers = run_page(start, layout, "tray", """
    await attempt("without", () => hote.tray.TrayIcon.new({tooltip: "TAVRO"}));
""")
    assert answers["without"] == {
        "error": "the desktop has no notification area (no session bus; "
                 "nothing owns _NET_SYSTEM_TRAY_S0)"}


def test_a_tray_icon_docks_in_a_notification_area(start, layout, xserver):
    tray = subprocess.Popen(["trayer", "--edge", "top", "--widthtype", "pixel", "--width", "200"],
                            env={**os.environ, "DISPLAY": xserver.name},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        _, _, answers = run_page(start, layout, "tray", """
    const {TrayIcon} = hote.tray;
    // Until trayer has taken the tray's selection.
    let icon = null;
    await poll(async () => {
        try {
            icon = await TrayIcon.new({id: "principal", tooltip: "TAVRO"});
            return true;
        } catch (failure) {
            return false;
        }
    });
    await attempt("made", () => icon !== null && icon.id);
    await attempt("found", async () => (await TrayIcon.getById("principal")).rid === icon.rid);
    await attempt("tooltip", () => icon.setTooltip("Bonjour"));
    await attempt("hide", () => icon.setVisible(false));
    await attempt("template", () => icon.setIconAsTemplate(true));
    // Each argument reaches the host under its own name, which it names when it refuses it.
    await attempt("title", () => icon.setTitle(1));
    await attempt("left click", () => icon.setShowMenuOnLeftClick("oui"));
    await attempt("folder", () => icon.setTempDirPath("relatif"));
    await attempt("remove", () => TrayIcon.removeById("principal"));
    await attempt("gone", () => TrayIcon.getById("principal"));
""")
    finally:
        tray.terminate()
        tray.wait(timeout=10)
    assert answers == {
        "made": ok("principal"),
        "found": ok(True),
        "tooltip": ok(None),
        "hide": ok(None),
        "template": {"error": "template icons are only available on macOS"},
        "title": {"error": 'the argument "title" must be a string'},
        "left click": {"error": 'the argument "onLeftClick" must be true or false'},
        "folder": {"error": '"relatif" is not the absolute path of a folder'},
        "remove": ok(None),
        "gone": ok(None),
    }


def test_a_menu_item_s_accelerator_calls_its_action_in_the_page(start, layout, xserver):
    # The action reports each choice to the server at once.
    _, window, answers = run_page(start, layout, "ready", """
    const {Menu, Submenu, MenuItem} = hote.menu;
    const open = await MenuItem.new({id: "ouvrir", text: "Ouvrir", accelerator: "Ctrl+O",
        action: (chosen) => fetch("/report/chosen", {method: "POST", body: JSON.stringify(chosen)})});
    const bar = await Menu.new({items: [await Submenu.new({text: "Fichier", items: [open]})]});
    await attempt("set", () => bar.setAsWindowMenu());
""")
    assert answers == {"set": ok(None)}
    xserver.run_tool("xdotool", "windowfocus", "--sync", str(window))
    xserver.run_tool("xdotool", "key", "--window", str(window), "ctrl+o")
    chosen = layout.root / "report-chosen"
    wait_for(chosen.exists, 20, "the page to hear of the choice")
    assert json.loads(chosen.read_text()) == {"id": "ouvrir"}


def menus_shown(shell, xserver):
    """The program's pop-up menus on screen."""
    found = []
    for window in shell.windows():
        try:
            kind = xserver.properties(window, "_NET_WM_WINDOW_TYPE")
        except subprocess.CalledProcessError:  # the menu closed meanwhile
            continue
        if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind:
            found.append(window)
    return found


def test_a_pop_up_menu_s_chosen_item_calls_its_action_in_the_page(start, layout, xserver):
    # The keys below start from no item selected, so the pointer keeps off the menu.
    xserver.run_tool("xdotool", "mousemove", "0", "0")
    shell, window, answers = run_page(start, layout, "ready", """
    const {Menu, MenuItem} = hote.menu;
    const report = (chosen) =>
        fetch("/report/chosen", {method: "POST", body: JSON.stringify(chosen)});
    const menu = await Menu.new({items: [
        await MenuItem.new({id: "couper", text: "Couper", action: report}),
        await MenuItem.new({id: "coller", text: "Coller", action: report}),
    ]});
    await attempt("popup", () => menu.popup({x: 100, y: 60}));
""")
    assert answers == {"popup": ok(None)}
    (shown,) = wait_for(lambda: menus_shown(shell, xserver), 20, "the pop-up menu")
    client, place = xserver.geometry(window), xserver.geometry(shown)
    assert (place["x"], place["y"]) == (client["x"] + 100, client["y"] + 60)
    # The pop-up holds the keyboard: down to the second item, and choose it.
    xserver.run_tool("xdotool", "key", "Down", "Down", "Return")
    chosen = layout.root / "report-chosen"
    wait_for(chosen.exists, 20, "the page to hear of the choice")
    assert json.loads(chosen.read_text()) == {"id": "coller"}
    wait_for(lambda: not menus_shown(shell, xserver), 20, "the menu to close")


def test_clicks_on_a_tray_icon_reach_the_page(start, layout, xserver):
    tray = subprocess.Popen(["trayer", "--edge", "top", "--widthtype", "pixel", "--width", "200"],
                            env={**os.environ, "DISPLAY": xserver.name},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shell, _, answers = run_page(start, layout, "ready", """
    const {Menu, MenuItem} = hote.menu;
    const {TrayIcon} = hote.tray;
    const menu = await Menu.new({items: [await MenuItem.new({id: "ouvrir", text: "Ouvrir"})]});
    // Each click reports every click heard so far.
    const heard = [];
    const action = (event) => {
        heard.push(event);
        fetch("/report/clicks", {method: "POST", body: JSON.stringify(heard)});
    };
    // Until trayer has taken the tray's selection.
    let icon = null;
    await poll(async () => {
        try {
            icon = await TrayIcon.new({id: "horloge", title: "Horloge", menu,
                                       showMenuOnLeftClick: true, action});
            return true;
        } catch (failure) {
            return false;
        }
    });
    await attempt("made", () => icon !== null && icon.id);
""")
        assert answers == {"made": ok("horloge")}

        # The icon is the window that trayer embeds, named by the icon's title.
        def docked():
            try:
                return xserver.run_tool("xdotool", "search", "--onlyvisible", "--name",
                                        "^Horloge$").split()
            except subprocess.CalledProcessError:  # not yet: xdotool found nothing
                return []

        (icon,) = wait_for(docked, 20, "the icon to dock")
        place = xserver.geometry(icon)
        xserver.run_tool("xdotool", "mousemove", str(place["x"] + place["width"] // 2),
                         str(place["y"] + place["height"] // 2))
        report = layout.root / "report-clicks"

        def heard():
            return json.loads(report.read_text()) if report.exists() else []

        # A middle click means nothing to the icon, so the left click after it
        # is the first the page hears.
        xserver.run_tool("xdotool", "click", "2")
        expected = []
        for button, name in (("1", "Left"), ("3", "Right")):
            xserver.run_tool("xdotool", "click", button)
            expected.append({"type": "Click", "id": "horloge", "button": name})
            wait_for(lambda: len(heard()) >= len(expected), 20,
                     f"the page to hear the {name} click")
            assert heard() == expected
            # Either click shows the icon's menu, which holds the keyboard until Escape.
            wait_for(lambda: menus_shown(shell, xserver), 20, f"the menu of the {name} click")
            xserver.run_tool("xdotool", "key", "Escape")
            wait_for(lambda: not menus_shown(shell, xserver), 20, "the menu to close")
    finally:
        tray.terminate()
        tray.wait(timeout=10)
