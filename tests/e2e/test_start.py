"""How the program starts, fails to start, and what it leaves behind."""

import os
import pwd
import shutil
import signal
import tempfile
from pathlib import Path

import pytest

import waiting_page
from desktop import colour, wait_for
from servers import script
from shell import Layout, Shell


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


NOBODY = pwd.getpwnam("nobody")
AS_NOBODY = ("setpriv", f"--reuid={NOBODY.pw_uid}", f"--regid={NOBODY.pw_gid}", "--clear-groups")


@pytest.fixture
def user_layout(program):
    """A layout that an ordinary user can reach, outside the test's own
    folder, which only root can: its home and its folders are root's, so
    that the user cannot write them."""
    root = Path(tempfile.mkdtemp(prefix="coquille-user-"))
    root.chmod(0o777)  # the server's notes
    layout = Layout(root, program)
    os.chown(layout.env["XDG_RUNTIME_DIR"], NOBODY.pw_uid, NOBODY.pw_gid)
    yield layout
    shutil.rmtree(root)


# The user's home cannot be written: read-only, missing, or read-only with
# the browser's data folder made in an earlier run; or only the cache folder
# cannot be made. The window opens all the same, and pages keep their data
# in memory for the run alone, which one line says.
@pytest.mark.parametrize("home", ["read-only", "missing", "read-only, data folder made", "cache"])
def test_a_home_that_cannot_be_written_keeps_browsing_data_in_memory(user_layout, xserver, home):
    layout = user_layout
    folder = layout.data_home / "org.tavro.coquille"
    if home == "missing":
        layout.env["HOME"] = str(layout.home / "absent")
        for variable in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            del layout.env[variable]
        folder = layout.home / "absent" / ".local" / "share" / "org.tavro.coquille"
    elif home == "read-only, data folder made":
        folder.mkdir()
    elif home == "cache":
        os.chown(layout.data_home, NOBODY.pw_uid, NOBODY.pw_gid)
        folder = layout.cache_home / "org.tavro.coquille"
    layout.place_server(script("""
port = serve("#123456")
announce(f"http://127.0.0.1:{port}/")
wait_for_end_of_input()
"""))
    shell = Shell(layout, xserver, wrapper=AS_NOBODY)
    try:
        window = shell.wait_window()
        wait_for(lambda: xserver.pixel(*waiting_page.CENTRE) == colour("#123456"), 30,
                 "the server's page")
        xserver.close(window)
        assert shell.wait_exit() == 0, shell.stderr()
    finally:
        shell.stop()
    lines = [line for line in shell.stderr().splitlines() if line.startswith("[coquille] ")]
    assert lines == [f"[coquille] le dossier {folder} est inutilisable (Permission denied) : "
                     "les données de navigation ne seront pas conservées"], shell.stderr()
    assert not (layout.cache_home / "org.tavro.coquille").exists()
