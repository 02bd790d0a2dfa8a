"""The local server: found and started after the window, its diagnostics
relayed, its announced address shown in the window, killed at exit."""

import json
import os
import signal
import socket
from pathlib import Path

import pytest
from Xlib import X

import waiting_page
from desktop import colour, wait_for
from servers import script
from shell import process_gone

SERVER_PAGE = colour("#123456")


def shows_server_page(xserver):
    return xserver.pixel(*waiting_page.CENTRE) == SERVER_PAGE


def wait_for_text(shell, text, timeout=30):
    return wait_for(lambda: text in shell.stderr(), timeout, f"{text!r} on standard error")


def touch(layout, name):
    (layout.root / name).touch()


def notes(layout, name, timeout=30):
    path = layout.root / name
    return wait_for(lambda: path.exists() and path.read_text().split("\n")[:-1], timeout,
                    f"the server's note {name!r}")


def test_the_window_leaves_the_waiting_page_for_the_announced_address(start, layout, xserver):
    layout.place_server(script("""
port = serve("#123456")
wait_for_file("go")
announce(f"http://127.0.0.1:{port}/")
wait_for_end_of_input()
"""))
    shell = start()
    window = shell.wait_window()
    waiting_page.wait_until_painted(xserver)
    assert not shows_server_page(xserver)

    touch(layout, "go")
    wait_for(lambda: shows_server_page(xserver), 30, "the server's page")
    assert notes(layout, "requests") == ["/"]
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()


def test_standard_error_is_relayed_line_by_line_byte_for_byte(start, layout):
    layout.place_server(script(r"""
for chunk in (b"x\n", b"y\r\n", b"a\rb\n", b"\xff\xfe caf\xc3\xa9\n", b"fin"):
    os.write(2, chunk)
    time.sleep(0.05)
os.close(2)
wait_for_end_of_input()
"""))
    shell = start()
    shell.wait_window()
    wait_for_text(shell, "[poste] fin\n")
    relayed = shell.stderr_path.read_bytes()
    expected = [b"[poste] x\n\n", b"[poste] y\r\n\n", b"[poste] a\rb\n\n",
                b"[poste] \xef\xbf\xbd\xef\xbf\xbd caf\xc3\xa9\n\n", b"[poste] fin\n"]
    positions = [relayed.find(line) for line in expected]
    assert -1 not in positions and positions == sorted(positions), relayed


def test_unusable_addresses_are_reported_and_the_monitor_goes_on(start, layout, xserver):
    layout.place_server(script(r"""
port = serve("#123456")
for line in ('{"url": "127.0.0.1:%d/"}' % port,
             '{"url": "http://127.0.0.1:70000/"}',
             '{"url": "http://[::1/"}',
             '\ufeff{"url": "http://127.0.0.1:%d/"}' % port,
             '{"url": "http://127.0.0.1:%d/"} {"url": "x"}' % port,
             '["http://127.0.0.1:%d/"]' % port,
             '{"url": null}',
             'migration 12 appliquée'):
    say(line + "\n")
wait_for_file("go")
# Any address the parser accepts is followed, loopback or not by its name.
announce(f"http://localhost:{port}/fin")
wait_for_end_of_input()
"""))
    shell = start()
    shell.wait_window()
    expected = ["[coquille] adresse locale invalide : relative URL without a base",
                "[coquille] adresse locale invalide : invalid port number",
                "[coquille] adresse locale invalide : invalid IPv6 address"]

    def ours():
        lines = [line for line in shell.stderr().splitlines() if line.startswith("[coquille]")]
        return lines if len(lines) >= len(expected) else None

    assert wait_for(ours, 30, "the program's reports of the unusable addresses") == expected
    waiting_page.wait_until_painted(xserver)

    # The program reads the addresses in order: a page that one of the others
    # wrongly led to would have been asked for before the last one's.
    touch(layout, "go")
    assert notes(layout, "requests") == ["/fin"]
    wait_for(lambda: shows_server_page(xserver), 30, "the server's page")
    assert notes(layout, "requests") == ["/fin"]
    assert ours() == expected


def watch_maps(xserver):
    """Starts recording every window mapped on the screen from now on."""
    xserver.connection.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    xserver.connection.sync()


def mapped_windows(xserver):
    maps = []
    while xserver.connection.pending_events():
        event = xserver.connection.next_event()
        if event.type == X.MapNotify:
            maps.append(event.window.id)
    xserver.connection.screen().root.change_attributes(event_mask=0)
    return maps


def test_no_server_found_is_a_fatal_stop_after_the_window(start, layout, xserver):
    if (Path(os.environ["COQUILLE_SOURCE_DIR"]) / "binaires").exists():
        pytest.skip("the build's source folder holds a server of its own")
    layout.server.unlink()
    watch_maps(xserver)
    shell = start()
    assert shell.wait_exit() == -signal.SIGABRT, shell.stderr()
    assert shell.stderr().splitlines()[0] == "le serveur embarqué est introuvable"
    assert mapped_windows(xserver), "the window was never on screen"


def test_a_server_that_cannot_start_is_a_fatal_stop(start, layout):
    layout.server.unlink()
    layout.server.mkdir()
    shell = start()
    assert shell.wait_exit() == -signal.SIGABRT, shell.stderr()
    first = shell.stderr().splitlines()[0]
    assert first.startswith("le serveur embarqué n'a pas démarré: ") and len(first) > 38, first


def test_a_server_whose_interpreter_is_missing_names_the_interpreter(start, layout):
    layout.place_server("#!/usr/bin/python9 -u\nprint('bonjour')\n")
    shell = start()
    assert shell.wait_exit() == -signal.SIGABRT, shell.stderr()
    assert shell.stderr().splitlines()[0] == (
        "le serveur embarqué n'a pas démarré: the interpreter /usr/bin/python9 named on the "
        "program's first line was not found")


@pytest.fixture
def source_server():
    """A server in the build's own source folder, the second place looked at."""
    folder = Path(os.environ["COQUILLE_SOURCE_DIR"]) / "binaires"
    if folder.exists():
        pytest.skip("the build's source folder holds a server of its own")
    folder.mkdir()
    try:
        yield folder / "tavro-poste.exe"
    finally:
        for entry in folder.iterdir():
            entry.unlink()
        folder.rmdir()


@pytest.mark.parametrize("beside_the_program", [True, False])
def test_the_server_beside_the_program_comes_first(start, layout, xserver, source_server,
                                                    beside_the_program):
    source_started = layout.root / "source-server-starts"
    source_server.write_text(f"#!/bin/sh\necho $$ >> '{source_started}'\nexec cat > /dev/null\n")
    source_server.chmod(0o755)
    if not beside_the_program:
        layout.server.unlink()
    shell = start()
    window = shell.wait_window()
    started = layout.server_starts if beside_the_program else \
        lambda: source_started.exists() and source_started.read_text().split()
    wait_for(started, 30, "the server to start")
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
    assert bool(layout.server_starts()) == beside_the_program
    assert source_started.exists() != beside_the_program


def test_closing_the_window_kills_the_server_and_exits_with_zero(start, layout, xserver):
    shell = start()
    window = shell.wait_window()
    pid = int(wait_for(layout.server_starts, 30, "the server to start")[0])
    assert not process_gone(pid)
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
    wait_for(lambda: process_gone(pid), 10, "the server's process to go")


def test_a_server_that_ends_at_once_leaves_the_program_running_and_silent(start, layout,
                                                                           xserver):
    layout.place_server(script("""
record("ended", os.getpid())
sys.exit(3)
"""))
    shell = start()
    window = shell.wait_window()
    pid = int(notes(layout, "ended")[0])
    # Reaped: the program has seen its server end.
    wait_for(lambda: not Path(f"/proc/{pid}").exists(), 30, "the server to be reaped")
    assert shell.process.poll() is None
    assert shell.windows() == [window]
    waiting_page.wait_until_painted(xserver)
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
    assert "[coquille]" not in shell.stderr() and "[poste]" not in shell.stderr()


def test_a_flood_on_both_streams_loses_no_line_and_keeps_each_order(start, layout, xserver):
    layout.place_server(script(r"""
port = serve("#123456")
def flood_stdout():
    for i in range(0, 20000, 100):
        say("".join(f"bruit {j}\n" for j in range(i, i + 100)))
    announce(f"http://127.0.0.1:{port}/")
threading.Thread(target=flood_stdout).start()
for i in range(0, 20000, 100):
    os.write(2, "".join(f"ligne {j}\n" for j in range(i, i + 100)).encode())
os.write(2, b"fin\n")
wait_for_end_of_input()
"""))
    shell = start()
    shell.wait_window()
    wait_for_text(shell, "[poste] fin\n", timeout=60)
    relayed = [line[len("[poste] "):] for line in shell.stderr().splitlines()
               if line.startswith("[poste] ligne ")]
    assert relayed == [f"ligne {i}" for i in range(20000)]
    wait_for(lambda: shows_server_page(xserver), 30, "the server's page")


# A desktop may name GTK modules that are not installed: GTK says so on
# standard error as it starts, before the window is made.
@pytest.mark.parametrize("gtk_modules", [None, "module-absent"])
def test_a_standard_error_that_nobody_reads_holds_back_neither_the_page_nor_the_exit(
        start, layout, xserver, gtk_modules):
    if gtk_modules:
        layout.env["GTK_MODULES"] = gtk_modules
    layout.place_server(script(r"""
port = serve("#123456")
line = b"migration appliquee: " + b"0123456789" * 8 + b"\n"
for _ in range(200):
    os.write(2, line * 1000)
record("written", "20 MB")
announce(f"http://127.0.0.1:{port}/")
wait_for_end_of_input()
"""))
    shell = start(unread_stderr=True)
    window = shell.wait_window()
    assert notes(layout, "written", timeout=60) == ["20 MB"]
    wait_for(lambda: shows_server_page(xserver), 30, "the server's page")
    xserver.close(window)
    assert shell.wait_exit() == 0


def test_standard_input_stays_open_and_empty_while_the_program_runs(start, layout):
    layout.place_server(script("""
ready, _, _ = select.select([0], [], [], 3.0)
record("stdin", "eof" if ready and os.read(0, 1) == b"" else "open")
wait_for_end_of_input()
record("stdin", "eof")
"""))
    shell = start()
    shell.wait_window()
    assert notes(layout, "stdin") == ["open"]


def test_a_server_that_signals_its_whole_group_leaves_the_program_running(start, layout,
                                                                          xserver):
    # As a server stopping its workers does. The program leads a session of
    # its own, as when a desktop starts it: its group is no one else's.
    layout.place_server("""#!/bin/sh
echo $$ >> "$(dirname "$0")/../../server-starts"
kill -TERM 0
sleep 60
""")
    shell = start(wrapper=("setsid",))
    window = shell.wait_window()
    pid = int(wait_for(layout.server_starts, 30, "the server to start")[0])
    wait_for(lambda: process_gone(pid), 30, "the server to end by its own signal")
    waiting_page.wait_until_painted(xserver)
    assert shell.process.poll() is None, shell.stderr()
    assert shell.windows() == [window]
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()


def port_is_free(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def test_workers_that_left_the_server_end_with_it(start, layout, xserver):
    # One worker in a session of its own, one a daemon whose parent ended at
    # once: both hold a port.
    layout.place_server(script("""
import socket

def worker(name):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    record(name, f"{os.getpid()} {listener.getsockname()[1]}")
    time.sleep(120)
    os._exit(0)

if os.fork() == 0:
    os.setsid()
    worker("worker")
if os.fork() == 0:
    os.setsid()
    if os.fork() == 0:
        worker("daemon")
    os._exit(0)
os.wait()
wait_for_end_of_input()
"""))
    shell = start()
    window = shell.wait_window()
    workers = [notes(layout, name)[0].split() for name in ("worker", "daemon")]
    for pid, port in workers:
        assert not process_gone(int(pid)) and not port_is_free(int(port))
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
    for pid, port in workers:
        wait_for(lambda: process_gone(int(pid)), 10, f"the worker {pid} to go")
        wait_for(lambda: port_is_free(int(port)), 10, f"the port {port} to be free")


# The engine is told of the rendering choice through one of its variables,
# set for a moment at start: the server must not see it, nor lose the value
# the user gave it.
@pytest.mark.parametrize("given", [None, "0"], ids=["not-given", "given"])
def test_the_server_gets_the_environment_the_shell_was_given(start, layout, given):
    if given is not None:
        layout.env["WEBKIT_DISABLE_DMABUF_RENDERER"] = given
    layout.place_server(script("""
record("environment", json.dumps(dict(os.environ)))
wait_for_end_of_input()
"""))
    shell = start()
    shell.wait_window()
    environment = json.loads(notes(layout, "environment")[0])
    assert environment.get("WEBKIT_DISABLE_DMABUF_RENDERER") == given
    assert environment == dict(layout.env, DISPLAY=shell.xserver.name)
