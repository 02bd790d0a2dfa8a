"""Downloads that the server's pages start: saved in the user's download
folder without ever writing over a file, and the last requested one opened
with the default application when a download finishes well, unless its type
runs code. The default application is a recorder that notes each file it is
asked to open."""

import re
import urllib.parse
from pathlib import Path

import pytest

from desktop import wait_for
from servers import script

# The server's page clicks, one after the other, the links the test hands it
# through the files cmd-1, cmd-2, ... Files come from /files/NAME, as
# attachments of the type type=TYPE; the query says more: hold=GATE sends
# half, then the rest once the test creates GATE; fail=1 closes the
# connection after half (after GATE with hold), over HTTP/1.0 with http10=1,
# over HTTP/1.1 otherwise; plain=1 sends the bytes as
# application/octet-stream without an attachment header; disposition=VALUE
# sends that Content-Disposition instead of one naming NAME; until_closed=1
# sends half, then notes NAME in "closed" once the program has closed the
# connection. The bytes are content-NAME when the test wrote one, else NAME
# repeated.
SERVER = script(r'''
import socket, urllib.parse

PAGE = b"""<!doctype html><html><head><meta charset=utf-8><title>poste</title></head>
<body><script>
async function follow() {
  for (let n = 1; ; n++) {
    let href = null;
    while (href === null) {
      // A download that starts stops the page's loads: ask again.
      try {
        const answer = await fetch("/next?n=" + n, {cache: "no-store"});
        if (answer.status == 200) {
          href = await answer.text();
        }
      } catch (e) {
      }
    }
    const link = document.createElement("a");
    link.href = href;
    document.body.appendChild(link);
    link.click();
  }
}
follow();
</script></body></html>"""

def content_of(name, size):
    given = os.path.join(ROOT, "content-" + name)
    if os.path.exists(given):
        with open(given, "rb") as f:
            return f.read()
    unit = (name + ";").encode()
    return (unit * (size // len(unit) + 1))[:size]

class Pages(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def send_bytes(self, status, kind, data):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        try:
            self.answer()
        except ConnectionError:
            pass  # the page went away, or stopped its own load

    def answer(self):
        address = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(address.query))
        if address.path == "/":
            self.send_bytes(200, "text/html; charset=utf-8", PAGE)
        elif address.path == "/next":
            record("asked", query["n"])
            command = os.path.join(ROOT, "cmd-" + query["n"])
            deadline = time.monotonic() + 5
            while not os.path.exists(command) and time.monotonic() < deadline:
                time.sleep(0.02)
            if os.path.exists(command):
                with open(command, "rb") as f:
                    self.send_bytes(200, "text/plain", f.read())
            else:
                self.send_bytes(204, "text/plain", b"")
        elif address.path.startswith("/files/"):
            self.send_file(urllib.parse.unquote(address.path[len("/files/"):]), query)
        else:
            self.send_bytes(404, "text/plain", b"")

    def send_file(self, name, query):
        record("files", name)
        data = content_of(name, int(query.get("size", "200000")))
        if "http10" in query:
            # The end of the connection ends the response.
            self.protocol_version = "HTTP/1.0"
        self.send_response(200)
        if "plain" in query:
            self.send_header("Content-Type", "application/octet-stream")
        elif "disposition" in query:
            self.send_header("Content-Type", query.get("type", "application/octet-stream"))
            self.send_header("Content-Disposition", query["disposition"])
        else:
            self.send_header("Content-Type", query.get("type", "application/octet-stream"))
            self.send_header("Content-Disposition", f'attachment; filename="{name}"')
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if "until_closed" in query:
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            self.connection.settimeout(30)
            try:
                while self.connection.recv(65536):
                    pass
            except TimeoutError:
                return
            except ConnectionError:
                pass
            record("closed", name)
            self.close_connection = True
            return
        if "fail" in query or "hold" in query:
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            if "hold" in query:
                wait_for_file(query["hold"])
            if "fail" in query:
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            data = data[len(data) // 2:]
        self.wfile.write(data)

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
announce(f"http://127.0.0.1:{server.server_address[1]}/")
wait_for_end_of_input()
''')

# Every type the tests download, harmless or not, opens with the recorder: a
# file opened by mistake shows in its notes.
RECORDED_TYPES = [
    "text/csv", "text/plain", "application/pdf", "application/octet-stream",
    "application/x-ms-dos-executable", "application/x-shellscript", "application/x-desktop",
    "application/x-executable", "application/x-sharedlib", "text/html", "image/svg+xml",
    "application/xml",
]


class Downloads:
    """The program with the scripted server, a recorder as the default
    application, and a download folder named by the user's settings."""

    def __init__(self, layout, start, xserver):
        self.layout = layout
        self.start = start
        self.xserver = xserver
        self.folder = layout.home / "Téléchargements"
        self.commands = 0
        layout.place_server(SERVER)
        self.opened_notes = layout.install_recorder(RECORDED_TYPES, "%f")
        self.hide_system_applications()
        (layout.config_home / "user-dirs.dirs").write_text(
            'XDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n')

    def hide_system_applications(self):
        """Leaves the program the system's MIME database and settings schemas
        (the engine's network process needs them), none of its applications."""
        system = self.layout.root / "system-data"
        system.mkdir()
        for shared in ("mime", "glib-2.0"):
            (system / shared).symlink_to(Path("/usr/share") / shared)
        self.layout.env["XDG_DATA_DIRS"] = str(system)

    def run(self, **options):
        self.shell = self.start(**options)
        self.window = self.shell.wait_window()
        # The page is shown and waits for its first link.
        wait_for(lambda: "1" in self.notes("asked"), 60, "the server's page to ask for a link")
        return self

    def notes(self, name):
        path = self.layout.root / name
        return path.read_text().splitlines() if path.exists() else []

    def opened(self):
        return self.notes(self.opened_notes.name)

    def click(self, href):
        """Has the page click a link to href."""
        self.commands += 1
        command = self.layout.root / f"cmd-{self.commands}"
        partial = command.with_suffix(".part")
        partial.write_text(href)
        partial.rename(command)

    def gate(self, name):
        (self.layout.root / name).touch()

    def download(self, name, **query):
        href = f"/files/{urllib.parse.quote(name)}" + (
            "?" + urllib.parse.urlencode(query) if query else "")
        self.click(href)

    def content(self, name, size=200000):
        unit = (name + ";").encode()
        return (unit * (size // len(unit) + 1))[:size]

    def wait_file(self, name, content=None, timeout=30):
        """Waits until the folder holds the file, with that content if given."""
        path = self.folder / name

        def there():
            if not path.is_file():
                return False
            return content is None or path.read_bytes() == content
        wait_for(there, timeout, f"{name!r} in the download folder")
        return path

    def wait_opened(self, count, timeout=30):
        return wait_for(lambda: len(self.opened()) >= count and self.opened(), timeout,
                        f"{count} file(s) opened")

    def names(self):
        """The files in the download folder, the program's temporary ones too."""
        if not self.folder.exists():
            return []
        return sorted(p.name for p in self.folder.iterdir() if p.is_file())

    def visible_names(self):
        return [name for name in self.names() if not name.startswith(".")]

    def arriving(self):
        """The downloads under way: each has a hidden temporary file of the
        program's own (and the engine's file beside it, for the data)."""
        return [name for name in self.names()
                if name.startswith(".download-") and name.endswith(".part")]

    def wait_arriving(self, count, timeout=30):
        """Waits until that many downloads are under way."""
        wait_for(lambda: len(self.arriving()) == count, timeout,
                 f"{count} download(s) under way")

    def finish(self):
        """Closes the window: the program ends normally and has said nothing
        of its own."""
        self.xserver.close(self.window)
        assert self.shell.wait_exit() == 0, self.shell.stderr()
        assert "[coquille]" not in self.shell.stderr(), self.shell.stderr()


@pytest.fixture
def downloads(layout, start, xserver):
    return Downloads(layout, start, xserver)


def test_a_finished_download_is_opened_once_where_it_was_saved(downloads):
    downloads.run()
    downloads.download("rapport.csv", type="text/csv")
    saved = downloads.wait_file("rapport.csv", downloads.content("rapport.csv"))
    assert downloads.wait_opened(1) == [str(saved)]

    # A later download is a landmark: the first was opened once, no more.
    downloads.download("notes.txt", type="text/plain")
    second = downloads.wait_file("notes.txt", downloads.content("notes.txt"))
    assert downloads.wait_opened(2) == [str(saved), str(second)]
    assert downloads.names() == ["notes.txt", "rapport.csv"]  # no temporary file left
    downloads.finish()


def test_programs_scripts_and_launchers_are_saved_and_not_opened(downloads, layout):
    ran = layout.root / "ran"
    contents = {
        "setup.exe": b"MZ\x90\x00\x03" + bytes(range(256)) * 8,
        "installer.sh": f"#!/bin/sh\ntouch '{ran}'\n".encode(),
        "lanceur.desktop": f"[Desktop Entry]\nType=Application\nName=Lanceur\nExec=touch {ran}\n"
                           .encode(),
    }
    for name, content in contents.items():
        (layout.root / f"content-{name}").write_bytes(content)
    downloads.run()
    for name, content in contents.items():
        downloads.download(name)
        downloads.wait_file(name, content)

    # The next download that is opened shows that none of those was.
    downloads.download("rapport.csv", type="text/csv")
    saved = downloads.wait_file("rapport.csv", downloads.content("rapport.csv"))
    assert downloads.wait_opened(1) == [str(saved)]
    assert not ran.exists()
    assert downloads.names() == sorted([*contents, "rapport.csv"])
    downloads.finish()


# Downloads under way at once, each held by the server until its end. A step
# "NAME" requests NAME.csv, "NAME!" one that the server breaks off in the
# middle; "take NAME" has a file of that name appear while the data arrives,
# so that the download ends under the next free name; "end NAME" lets the
# last one of that name end. The file opened, if any, is the last requested
# download's, at its own end: an earlier download's end opens nothing and
# leaves it its turn.
@pytest.mark.parametrize("steps, opened", [
    (["a", "b", "end a", "end b"], ["b.csv"]),
    (["a", "b", "end b", "end a"], ["b.csv"]),
    (["a!", "b", "end a", "end b"], ["b.csv"]),
    (["a", "b", "take a", "end a", "end b"], ["b.csv"]),
    (["a", "b", "take b", "end b", "end a"], ["b (1).csv"]),
    # B's name is free again once it has failed, and the next request of it
    # takes it.
    (["a", "b!", "end b", "b", "end a", "end b"], ["b.csv"]),
], ids=["a-then-b", "b-then-a", "a-fails", "a-renamed", "b-renamed", "b-fails-and-returns"])
def test_of_overlapping_downloads_the_last_requested_is_opened_at_its_own_end(
        downloads, steps, opened):
    downloads.run()
    held = {}  # name: (gate, breaks off, name it ends under)
    for step in steps:
        action, _, name = step.rpartition(" ")
        if not action:
            name, breaks = name.rstrip("!"), name.endswith("!")
            gate = f"gate-{len(held)}-{name}"
            held[name] = (gate, breaks, f"{name}.csv")
            downloads.download(f"{name}.csv", type="text/csv", hold=gate,
                               **({"fail": 1} if breaks else {}))
            downloads.wait_arriving(len(downloads.arriving()) + 1)
        elif action == "take":
            gate, breaks, _ = held[name]
            (downloads.folder / f"{name}.csv").write_text("écrit pendant le téléchargement\n")
            held[name] = (gate, breaks, f"{name} (1).csv")
        else:
            gate, breaks, final = held[name]
            under_way = len(downloads.arriving())
            downloads.gate(gate)
            if breaks:
                wait_for(lambda: len(downloads.arriving()) == under_way - 1, 30,
                         f"{name}'s files to go")
                continue
            downloads.wait_file(final, downloads.content(f"{name}.csv"))
            if final in opened:
                assert downloads.wait_opened(1) == [str(downloads.folder / final)]

    # A landmark: every open before it has been recorded.
    downloads.download("fin.csv", type="text/csv")
    landmark = downloads.wait_file("fin.csv", downloads.content("fin.csv"))
    expected = [str(downloads.folder / name) for name in opened]
    assert downloads.wait_opened(len(expected) + 1) == [*expected, str(landmark)]
    downloads.finish()


# Over HTTP/1.1 the engine reports the failure; over HTTP/1.0 it reports a
# success, and the length the response announced shows the body cut short.
@pytest.mark.parametrize("protocol", ["http11", "http10"])
def test_a_failed_download_opens_nothing_and_an_earlier_ones_end_neither(downloads, protocol):
    downloads.run()
    downloads.download("g.csv", type="text/csv", hold="gate-g")
    downloads.wait_arriving(1)
    downloads.download("f.csv", type="text/csv", hold="gate-f", fail=1,
                       **({"http10": 1} if protocol == "http10" else {}))
    downloads.wait_arriving(2)

    # The server closes in the middle: what F wrote goes, and nothing opens.
    downloads.gate("gate-f")
    # Left: G's temporary file, still arriving; no file bears a name.
    wait_for(lambda: len(downloads.arriving()) == 1, 30, "the failed download's files to go")
    assert downloads.visible_names() == []
    # A file now lies at F's destination, the last requested: G's end opens
    # neither it nor G's own file.
    (downloads.folder / "f.csv").write_text("écrit après l'échec\n")
    downloads.gate("gate-g")
    g = downloads.wait_file("g.csv", downloads.content("g.csv"))

    downloads.download("h.csv", type="text/csv")
    h = downloads.wait_file("h.csv", downloads.content("h.csv"))
    assert downloads.wait_opened(1) == [str(h)]
    assert str(g) not in downloads.opened()
    downloads.finish()


def test_a_file_of_the_same_name_is_kept_and_the_download_takes_a_new_name(downloads):
    downloads.folder.mkdir()
    kept = downloads.folder / "rapport.csv"
    kept.write_text("élève;note\nCamille;18\n")
    downloads.run()
    downloads.download("rapport.csv", type="text/csv")
    first = downloads.wait_file("rapport (1).csv", downloads.content("rapport.csv"))
    assert downloads.wait_opened(1) == [str(first)]
    downloads.download("rapport.csv", type="text/csv")
    second = downloads.wait_file("rapport (2).csv", downloads.content("rapport.csv"))
    assert downloads.wait_opened(2) == [str(first), str(second)]

    assert kept.read_text() == "élève;note\nCamille;18\n"
    assert downloads.names() == ["rapport (1).csv", "rapport (2).csv", "rapport.csv"]
    downloads.finish()


def test_a_response_the_view_cannot_show_is_saved_in_the_home_folder_by_default(downloads, layout):
    # No download folder in the user's settings: the home folder, as the
    # engine itself would choose.
    (layout.config_home / "user-dirs.dirs").unlink()
    downloads.folder = layout.home
    downloads.run()
    downloads.download("donnees.bin", plain=1)
    saved = downloads.wait_file("donnees.bin", downloads.content("donnees.bin"))
    assert downloads.wait_opened(1) == [str(saved)]
    downloads.finish()


# Programs, scripts and web documents by their content alone, each under no
# name, under a name of code, and under a harmless one: only harmless
# content under a harmless name (or none) is opened.
CONTENTS = {
    "programme": b"MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff" + bytes(240),
    "script": b"#!/bin/sh\necho bonjour\n",
    "elf": b"\x7fELF\x02\x01\x01" + bytes(9) + b"\x02\x00\x3e\x00\x01\x00\x00\x00" + bytes(232),
    "page": b"<!DOCTYPE html>\n<html><script>alert(1)</script></html>\n",
    "dessin": b'<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>\n',
    "document": b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n",
    "texte": "élève;note\nCamille;18\n".encode(),
}
HARMLESS_CONTENTS = ["document", "texte"]
EXTENSIONS = {"aucune": "", "code": ".sh", "anodine": ".pdf"}


def test_a_file_whose_content_runs_code_is_not_opened_whatever_its_name(downloads, layout):
    names = {}
    for kind, content in CONTENTS.items():
        for extension_kind, extension in EXTENSIONS.items():
            name = f"bulletin-{kind}-{extension_kind}{extension}"
            (layout.root / f"content-{name}").write_bytes(content)
            names[name] = kind in HARMLESS_CONTENTS and extension_kind != "code"
    downloads.run()
    for name in names:
        downloads.download(name)
        downloads.wait_file(name, (layout.root / f"content-{name}").read_bytes())

    # A landmark: every open before it has been recorded.
    downloads.download("fin.csv", type="text/csv")
    landmark = downloads.wait_file("fin.csv", downloads.content("fin.csv"))
    expected = [str(downloads.folder / name) for name, opened in names.items() if opened]
    assert downloads.wait_opened(len(expected) + 1) == [*expected, str(landmark)]
    downloads.finish()


def test_a_name_too_long_for_the_file_system_is_shortened_and_keeps_its_extension(downloads):
    name = "é" * 148 + ".pdf"  # 300 bytes
    assert len(name.encode()) == 300
    disposition = "attachment; filename*=UTF-8''" + urllib.parse.quote(name)
    downloads.run()
    downloads.download(name, type="application/pdf", disposition=disposition)
    first = downloads.wait_file("é" * 125 + ".pdf", downloads.content(name))
    assert downloads.wait_opened(1) == [str(first)]
    # The numbered name is shortened as well.
    downloads.download(name, type="application/pdf", disposition=disposition)
    second = downloads.wait_file("é" * 123 + " (1).pdf", downloads.content(name))
    assert downloads.wait_opened(2) == [str(first), str(second)]
    assert all(len(saved.encode()) <= 255 for saved in downloads.names())
    downloads.finish()


def test_a_download_the_program_cannot_save_is_reported_in_one_line(downloads, layout):
    # The user's settings name, as the download folder, a file.
    downloads.folder.write_text("pas un dossier\n")
    downloads.run()
    downloads.download("rapport.csv", type="text/csv")
    line = wait_for(lambda: [line for line in downloads.shell.stderr().splitlines()
                             if line.startswith("[coquille] ")], 30, "the report")
    assert len(line) == 1, downloads.shell.stderr()
    assert re.fullmatch(
        r"\[coquille\] le téléchargement de http://127\.0\.0\.1:\d+/files/rapport\.csv "
        r"n'a pas pu être enregistré : cannot use " + re.escape(str(downloads.folder)) +
        r"/rapport\.csv: Not a directory", line[0]), line[0]
    assert downloads.folder.read_text() == "pas un dossier\n"
    downloads.xserver.close(downloads.window)
    assert downloads.shell.wait_exit() == 0, downloads.shell.stderr()


def test_a_download_that_cannot_be_saved_while_nobody_reads_standard_error_holds_nothing_back(
        downloads):
    downloads.folder.write_text("pas un dossier\n")
    # Standard error is a full pipe that nobody reads: a write to it would
    # wait for good.
    downloads.run(unread_stderr=True)

    # Each save fails on the window's main thread, which has a line to say of
    # it; the second download is given up only if that thread is still free.
    for name in ("rapport.csv", "notes.csv"):
        downloads.download(name, type="text/csv", until_closed=1)
        wait_for(lambda: name in downloads.notes("closed"), 30, f"{name!r} to be given up")
    downloads.xserver.close(downloads.window)
    assert downloads.shell.wait_exit() == 0
    assert downloads.folder.read_text() == "pas un dossier\n"


def test_a_name_with_a_nul_is_no_name_and_the_address_does_not_name_the_file(downloads):
    downloads.run()
    downloads.download("rapport.pdf", type="application/pdf",
                       disposition="attachment; filename*=UTF-8''rapport%00.exe")
    saved = downloads.wait_file("download", downloads.content("rapport.pdf"))
    assert downloads.wait_opened(1) == [str(saved)]
    assert downloads.names() == ["download"]
    downloads.finish()


def test_a_name_taken_before_the_download_completes_is_left_and_the_file_opened_is_the_new(
        downloads):
    downloads.run()
    downloads.download("rapport.csv", type="text/csv", hold="gate")
    downloads.wait_arriving(1)
    # While the data arrives, the user saves a file of that name.
    kept = downloads.folder / "rapport.csv"
    kept.write_text("élève;note\nCamille;18\n")
    downloads.gate("gate")
    saved = downloads.wait_file("rapport (1).csv", downloads.content("rapport.csv"))
    assert downloads.wait_opened(1) == [str(saved)]
    assert kept.read_text() == "élève;note\nCamille;18\n"
    assert downloads.names() == ["rapport (1).csv", "rapport.csv"]
    downloads.finish()


def test_closing_the_window_during_a_download_leaves_no_file(downloads):
    downloads.run()
    downloads.download("rapport.pdf", type="application/pdf", hold="gate")
    downloads.wait_arriving(1)
    downloads.finish()
    # Neither the file's name, which the next download of it will find free,
    # nor the temporary files (the engine's own goes once its network process
    # has seen the cancellation).
    wait_for(lambda: downloads.names() == [], 10, "the download's files to go")


def test_a_program_killed_during_a_download_leaves_nothing_under_the_files_name(downloads):
    downloads.run()
    downloads.download("rapport.pdf", type="application/pdf", hold="gate")
    downloads.wait_arriving(1)
    downloads.shell.process.kill()
    downloads.shell.wait_exit()
    # Only temporary files, hidden, whose names no one takes for the file.
    assert downloads.visible_names() == []
    assert all(name.startswith(".download-") for name in downloads.names()), downloads.names()
