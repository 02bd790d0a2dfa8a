"""A server that announces addresses without pause: the server goes at the
pace the window takes them, the window answers and closes all the while,
and once the flood stops the last address announced is shown."""

import os
import signal

from desktop import colour, wait_for
from servers import script
from shell import process_gone, web_processes

FLOOD_PAGE = colour("#654321")
LAST_PAGE = colour("#123456")


def notes(layout, name, timeout=30):
    path = layout.root / name
    return wait_for(lambda: path.exists() and path.read_text().split(), timeout,
                    f"the server's note {name!r}")


def shows(xserver, window, expected):
    geometry = xserver.geometry(window)
    return xserver.pixel(geometry["x"] + 10, geometry["y"] + 10) == expected


def click_is_answered(xserver, window):
    geometry = xserver.geometry(window)
    xserver.click(geometry["x"] + geometry["width"] // 2, geometry["y"] + geometry["height"] // 2)
    return xserver.answers(window, 10)


def test_the_window_answers_during_a_flood_and_shows_the_last_address_after_it(
        start, layout, xserver):
    layout.place_server(script(r"""
record("pid", os.getpid())
flood_port = serve("#654321")
last_port = serve("#123456")
lines = (json.dumps({"url": f"http://127.0.0.1:{flood_port}/flot"}) + "\n") * 100
while not os.path.exists(os.path.join(ROOT, "stop")):
    say(lines)
announce(f"http://127.0.0.1:{last_port}/fin")
wait_for_end_of_input()
"""))
    shell = start()
    window = shell.wait_window()
    # The window follows the flood.
    assert notes(layout, "requests")[0] == "/flot"
    for _ in range(3):
        assert click_is_answered(xserver, window), "a click during the flood was not handled"

    (layout.root / "stop").touch()
    wait_for(lambda: "/fin" in notes(layout, "requests"), 60, "the last page to be asked for")
    wait_for(lambda: shows(xserver, window, LAST_PAGE), 30, "the last page")
    xserver.close(window)
    assert shell.wait_exit(timeout=10) == 0, shell.stderr()
    pid = int(notes(layout, "pid")[0])
    wait_for(lambda: process_gone(pid), 10, "the server to end")


def test_while_the_engine_takes_no_navigation_the_server_waits_and_the_window_closes(
        start, layout, xserver):
    # Once the page's process stops, the engine takes the flood's first load
    # and no other. The server's standard output does not block, so that it
    # sees the pipe fill, and it writes on for 2 s after, as far as it can.
    layout.place_server(script(r"""
import fcntl
record("pid", os.getpid())
port = serve("#123456")
announce(f"http://127.0.0.1:{port}/")
wait_for_file("go")
os.set_blocking(1, False)
record("capacity", fcntl.fcntl(1, fcntl.F_GETPIPE_SZ))
lines = (json.dumps({"url": f"http://127.0.0.1:{port}/flot"}) + "\n").encode() * 100
written, full_at = 0, None
while full_at is None or time.monotonic() < full_at + 2:
    try:
        written += os.write(1, lines)
    except BlockingIOError:
        if full_at is None:
            full_at = time.monotonic()
            record("full", written)
        time.sleep(0.01)
record("written", written)
wait_for_end_of_input()
"""))
    shell = start()
    window = shell.wait_window()
    assert notes(layout, "requests") == ["/"]
    stopped = web_processes(shell.process.pid)
    assert stopped
    try:
        for pid in stopped:
            os.kill(pid, signal.SIGSTOP)
        (layout.root / "go").touch()
        notes(layout, "full")
        assert click_is_answered(xserver, window), "a click during the flood was not handled"
        # Besides what the pipe holds, the shell holds one read of 8 KiB and
        # a few lines.
        written = int(notes(layout, "written")[0])
        capacity = int(notes(layout, "capacity")[0])
        assert written < capacity + 64 * 1024, f"the server wrote {written} bytes"

        xserver.close(window)
        assert shell.wait_exit(timeout=10) == 0, shell.stderr()
        pid = int(notes(layout, "pid")[0])
        wait_for(lambda: process_gone(pid), 10, "the server to end")
    finally:
        for pid in stopped:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
