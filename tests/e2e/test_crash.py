"""A page whose display ends (the engine's web process killed) comes back:
reloaded at once, and after the third end within 30 s replaced by the
crash page, whose button brings it back. The crash page whose own display
ends comes back too, until it has ended three times within 30 s."""

import os
import signal
from pathlib import Path

from desktop import colour, wait_for
from screen_reader import document_of
from servers import script
from shell import descendants, web_processes

SERVER_PAGE = colour("#123456")
CRASH_PAGE = colour("#0f172a")
BUTTON = colour("#38bdf8")

SERVER = script("""
port = serve("#123456")
announce(f"http://127.0.0.1:{port}/")
wait_for_end_of_input()
""")


def end_display(shell, ended=frozenset()):
    """Kills the web processes, so that the one showing the page ends; gives
    them. Those of ended, killed before, are no longer looked for."""
    processes = wait_for(lambda: web_processes(shell.process.pid) - ended, 30, "a web process")
    for pid in processes:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return processes


def requests(layout, count):
    """Waits until the server has had `count` requests, and gives them."""
    path = layout.root / "requests"
    return wait_for(lambda: path.exists() and len(path.read_text().split()) >= count and
                    path.read_text().split(), 60, f"{count} requests for the page")


def shows(xserver, window, expected):
    """The colour shows at a corner of the window's client area, off any text."""
    geometry = xserver.geometry(window)
    return xserver.pixel(geometry["x"] + 10, geometry["y"] + 10) == expected


def said(shell, text):
    return wait_for(lambda: text in shell.stderr(), 30, f"{text!r} on standard error")


def start_on_the_server_page(start, layout, xserver):
    layout.place_server(SERVER)
    shell = start()
    window = shell.wait_window()
    wait_for(lambda: shows(xserver, window, SERVER_PAGE), 30, "the server's page")
    return shell, window


def test_a_page_whose_display_ends_is_loaded_again(start, layout, xserver):
    shell, window = start_on_the_server_page(start, layout, xserver)
    requests(layout, 1)
    end_display(shell)
    said(shell, "[coquille] l'affichage de la page s'est arrêté (crashed), "
                "la page est rechargée : http://127.0.0.1:")
    assert requests(layout, 2) == ["/", "/"]
    wait_for(lambda: shows(xserver, window, SERVER_PAGE), 30, "the server's page again")
    reported = [line for line in shell.stderr().splitlines() if line.startswith("[coquille] ")]
    assert len(reported) == 1, reported
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()


def test_a_page_that_keeps_ending_gives_way_to_the_crash_page_and_its_button(
        start, layout, xserver):
    shell, window = start_on_the_server_page(start, layout, xserver)
    for count in (1, 2):
        requests(layout, count)
        end_display(shell)
    requests(layout, 3)
    end_display(shell)
    said(shell, "elle n'est plus rechargée : http://127.0.0.1:")
    wait_for(lambda: shows(xserver, window, CRASH_PAGE), 30, "the crash page")
    reported = [line for line in shell.stderr().splitlines() if line.startswith("[coquille] ")]
    assert len(reported) == 3, reported
    assert requests(layout, 3) == ["/", "/", "/"]

    geometry = xserver.geometry(window)
    pixels = xserver.grab(geometry["x"], geometry["y"], geometry["width"], geometry["height"])
    button = [(x, y) for y, row in enumerate(pixels) for x, pixel in enumerate(row)
              if pixel == BUTTON]
    assert button, "no button on the crash page"
    xs, ys = [x for x, _ in button], [y for _, y in button]
    xserver.click(geometry["x"] + (min(xs) + max(xs)) // 2,
                  geometry["y"] + (min(ys) + max(ys)) // 2)
    assert requests(layout, 4) == ["/"] * 4
    wait_for(lambda: shows(xserver, window, SERVER_PAGE), 30, "the server's page again")
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()


CRASH_MESSAGE = "L'affichage s'est arrêté plusieurs fois de suite."


def reported(shell):
    return [line for line in shell.stderr().splitlines() if line.startswith("[coquille] ")]


def engine_processes(shell):
    """The program's web processes and the sandbox's processes around them."""
    found = []
    for pid in descendants(shell.process.pid):
        try:
            name = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        if name in ("bwrap", "WebKitWebProces"):
            found.append(pid)
    return found


def test_a_crash_page_whose_display_ends_comes_back_until_it_keeps_ending(
        bus, start, layout, xserver):
    shell, window = start_on_the_server_page(start, layout, xserver)
    ended = set()
    for count in (1, 2, 3):
        requests(layout, count)
        ended |= end_display(shell, ended)
    # The crash page's process has started: one killed while it starts ends
    # the engine's launcher, and the program with it.
    document_of(shell, layout, "TAVRO", CRASH_MESSAGE)
    for count in (4, 5):
        ended |= end_display(shell, ended)
        wait_for(lambda: len(reported(shell)) == count, 30, f"the report of end {count}")
        document_of(shell, layout, "TAVRO", CRASH_MESSAGE)

    running = set(engine_processes(shell))
    ended |= end_display(shell, ended)
    wait_for(lambda: len(reported(shell)) == 6, 30, "the report of the last end")
    assert xserver.answers(window, 10)
    # No load followed: it would have started its processes by now, since a
    # load starts them at once and the report comes after it.
    assert set(engine_processes(shell)) <= running
    assert all(line.startswith("[coquille] l'affichage de la page s'est arrêté (crashed), "
                               "elle n'est plus rechargée : http://127.0.0.1:")
               for line in reported(shell)[2:]), reported(shell)
    assert requests(layout, 3) == ["/"] * 3
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
    assert len(reported(shell)) == 6, reported(shell)
