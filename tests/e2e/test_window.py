"""The main window: title, size, place, minimum size, and the way it closes."""

import waiting_page
from desktop import SCREEN_HEIGHT, SCREEN_WIDTH, wait_for

CENTRED = {"x": (SCREEN_WIDTH - 1280) // 2, "y": (SCREEN_HEIGHT - 800) // 2,
           "width": 1280, "height": 800}


def wait_geometry(xserver, window, expected, timeout=10):
    wait_for(lambda: xserver.geometry(window) == expected, timeout,
             f"the window's client area to be {expected}; it is {xserver.geometry(window)}")


def check_main_window(xserver, window):
    assert xserver.properties(window, "_NET_WM_NAME").strip() == \
        '_NET_WM_NAME(UTF8_STRING) = "TAVRO"'
    # Instance and class: the identifier, which names the desktop entry too.
    assert xserver.properties(window, "WM_CLASS").strip() == \
        'WM_CLASS(STRING) = "org.tavro.coquille", "org.tavro.coquille"'
    wait_geometry(xserver, window, CENTRED)
    hints = xserver.properties(window, "WM_NORMAL_HINTS")
    assert "program specified minimum size: 1024 by 640" in hints, hints
    assert "maximum size" not in hints, hints


def test_the_window_opens_titled_1280_by_800_centred_with_its_minimum_size(start, xserver):
    shell = start()
    check_main_window(xserver, shell.wait_window())


def test_the_window_shows_the_default_icon(start, xserver):
    window = start().wait_window()
    icons = xserver.icons(window)
    assert [(width, height) for width, height, _ in icons] == [(16, 16)]
    pixels = icons[0][2]
    # A rounded square almost all in rgb(75, 73, 172), opaque.
    share = sum(1 for pixel in pixels if pixel == 0xFF4B49AC) / len(pixels)
    assert share > 0.75, [hex(pixel) for pixel in pixels]


def test_the_client_area_keeps_its_minimum_size_and_grows_freely(start, xserver):
    shell = start()
    window = shell.wait_window()
    wait_geometry(xserver, window, CENTRED)
    xserver.resize(window, 800, 500)
    wait_for(lambda: xserver.geometry(window)["width"] == 1024
             and xserver.geometry(window)["height"] == 640, 10,
             "the window to come back to its minimum size")
    xserver.resize(window, 1800, 1050)
    wait_for(lambda: xserver.geometry(window)["width"] == 1800
             and xserver.geometry(window)["height"] == 1050, 10, "the window to grow")


def test_closing_the_window_ends_the_program_with_status_0(start, xserver):
    shell = start()
    window = shell.wait_window()
    waiting_page.wait_until_painted(xserver)
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
    assert shell.windows() == []


def test_command_line_arguments_change_nothing(start, xserver):
    shell = start("--display=:99", "--name=autre", "--class=Autre", "--g-fatal-warnings",
                  "--help", "--version", "https://exemple.invalid/", "autre.html")
    window = shell.wait_window()
    check_main_window(xserver, window)
    assert "autre" not in xserver.properties(window, "WM_CLASS").lower()
    waiting_page.wait_until_painted(xserver)
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
