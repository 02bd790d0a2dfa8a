"""How the program starts, fails to start, and what it leaves behind."""

import os
import signal

import pytest

import waiting_page
from shell import Shell


def absent_display():
    number = 90
    while os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    return f":{number}"


@pytest.mark.parametrize("display, cause", [
    (None, "cannot open display (DISPLAY is not set)"),
    ("absent", "cannot open display :"),
])
def test_a_host_that_cannot_be_built_is_a_fatal_stop(layout, display, cause):
    if display == "absent":
        display = absent_display()
        layout.env["DISPLAY"] = display
    shell = Shell(layout, xserver=None)
    assert shell.wait_exit() == -signal.SIGABRT, shell.stderr()
    first_line = shell.stderr().splitlines()[0]
    assert first_line.startswith("la coquille n'a pas pu démarrer: " + cause), shell.stderr()
    assert layout.server_starts() == []


def test_browser_data_goes_under_the_identifier_and_nothing_beside_the_program(
        start, xserver, layout):
    files_before = layout.program_files()
    shell = start()
    window = shell.wait_window()
    waiting_page.wait_until_painted(xserver)
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()

    data = [p.name for p in layout.data_home.iterdir()]
    assert len(data) == 1, data
    identifier = data[0]
    labels = identifier.split(".")
    assert len(labels) == 3 and all(label.isalpha() and label.islower() for label in labels)
    assert (layout.data_home / identifier / "cookies.sqlite").is_file()
    assert (layout.cache_home / identifier).is_dir()
    assert layout.program_files() == files_before


@pytest.mark.parametrize("broken", ["data", "cache"])
def test_a_browser_folder_that_cannot_be_used_is_a_fatal_stop(start, layout, broken):
    # A file where the engine's folder belongs.
    home = layout.data_home if broken == "data" else layout.cache_home
    folder = home / "org.tavro.coquille"
    folder.write_text("pas un dossier\n")
    shell = start()
    assert shell.wait_exit() == -signal.SIGABRT, shell.stderr()
    first_line = shell.stderr().splitlines()[0]
    assert first_line.startswith(f"la coquille n'a pas pu démarrer: the browser {broken} "
                                 f"folder {folder} cannot be created: "), shell.stderr()
    assert folder.read_text() == "pas un dossier\n"
    assert layout.server_starts() == []
