"""The waiting page as the window shows it."""

import shutil
import subprocess

import pytest

import waiting_page
from desktop import wait_for


def test_the_waiting_page_paints_and_its_segment_moves(start, xserver):
    start().wait_window()
    waiting_page.wait_until_painted(xserver)
    row = waiting_page.bar_rows(xserver)[1]  # inside the 3 px bar, off its rounded edges
    spans = set()

    def moved():
        span = waiting_page.segment_span(xserver, row)
        if span:
            spans.add(span)
        return len(spans) >= 2

    wait_for(moved, 20, "the moving segment to show at two places")


def test_no_other_colour_shows_before_the_page(start, xserver):
    """Between the window's mapping and the page's first frame, the screen's
    centre shows either what was there before or the page's own colour: no
    light frame of a theme, no blank white view."""
    before = xserver.pixel(*waiting_page.CENTRE)
    shell = start()
    seen = []

    def page_shown():
        pixel = xserver.pixel(*waiting_page.CENTRE)
        if not seen or seen[-1] != pixel:
            seen.append(pixel)
        return waiting_page.painted(xserver)

    wait_for(page_shown, 30, "the waiting page to paint", period=0.002)
    assert set(seen) <= {before, waiting_page.BACKGROUND}, seen
    assert shell.windows()


def test_the_page_opens_no_network_socket(start, xserver, layout):
    """Every socket any process of the program opens is traced: the page asks
    for nothing outside itself, so none is an internet socket."""
    if shutil.which("strace") is None:
        pytest.skip("strace is not installed")
    trace = layout.root / "trace.txt"
    shell = start(wrapper=["strace", "-f", "-qq", "-e", "trace=socket,connect", "-o", str(trace)])
    window = shell.wait_window(timeout=60)
    waiting_page.wait_until_painted(xserver, timeout=60)
    # The page keeps running for a while: a late request would show too.
    xserver.connection.sync()
    subprocess.run(["sleep", "2"], check=True)
    xserver.close(window)
    assert shell.wait_exit(timeout=30) == 0, shell.stderr()

    calls = trace.read_text().splitlines()
    # The trace is real: it saw the program reach the X server.
    assert any("connect(" in call and "X11-unix" in call for call in calls)
    assert [call for call in calls if "AF_INET" in call] == []


def test_the_page_renders_whole_with_no_network_at_all(start, xserver):
    if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
        pytest.skip("cannot make a network namespace here")
    shell = start(wrapper=["unshare", "--net"])
    window = shell.wait_window()
    waiting_page.wait_until_painted(xserver)
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
