"""A page whose display ends (the engine's web process killed) comes back:
reloaded at once, and after the third end within 30 s replaced by the
crash page, whose button brings it back."""

import os
import signal

from desktop import colour, wait_for
from servers import script
from shell import web_processes

SERVER_PAGE = colour("#123456")
CRASH_PAGE = colour("#0f172a")
BUTTON = colour("#38bdf8")

SERVER = script("""
port = serve("#123456")
announce(f"http://127.0.0.1:{port}/")
wait_for_end_of_input()
""")


def end_display(shell):
    """Kills the web processes, so that the one showing the page ends."""
    processes = wait_for(lambda: web_processes(shell.process.pid), 30, "a web process")
    for pid in processes:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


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
