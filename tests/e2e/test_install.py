"""The installation that `cmake --install` makes, into a folder of the test's
own: its layout, its desktop files checked by the desktop's own validators,
its icon as the icon theme finds it, and the program started through the
command on PATH."""

import os
from pathlib import Path
from xml.etree import ElementTree

import pytest

import installation
from desktop import colour, wait_for
from installation import settings
from shell import Shell, User
from waiting_page import CENTRE

SERVER_PAGE = colour("#f8fafc")  # the stand-in server's page background


@pytest.fixture(scope="module")
def root(tmp_path_factory):
    """The installation's root folder: what a package would put under /."""
    root = tmp_path_factory.mktemp("installed")
    status, output = installation.run(
        "cmake", "--install", os.environ["COQUILLE_BUILD_DIR"], "--prefix", "/usr",
        env={**os.environ, "DESTDIR": str(root)})
    assert status == 0, output
    return root


def test_the_installation_holds_the_program_its_server_and_the_desktop_files_only(root):
    assert installation.files_under(root) == installation.expected_files()
    package = settings()["package_name"]
    link = root / "usr" / "bin" / package
    assert os.readlink(link) == f"../lib/{package}/coquille"
    for program in (link, root / "usr" / "lib" / package / "binaires" / "tavro-poste.exe"):
        assert os.access(program.resolve(), os.X_OK), program


def test_the_desktop_entry_and_the_metadata_pass_validation_and_carry_the_settings(root):
    values = settings()
    identifier = values["identifier"]
    entry_file = root / "usr" / "share" / "applications" / f"{identifier}.desktop"
    status, output = installation.run("desktop-file-validate", str(entry_file))
    assert (status, output) == (0, "")
    entry = installation.desktop_entry(entry_file)
    assert entry["Name"] == values["product_name"]
    assert entry["Exec"] == values["package_name"]
    assert entry["Icon"] == identifier
    assert entry["StartupWMClass"] == identifier
    assert entry["Categories"] == "Education;"
    assert entry["StartupNotify"] == "true"

    metainfo = root / "usr" / "share" / "metainfo" / f"{identifier}.metainfo.xml"
    status, output = installation.run("appstreamcli", "validate", "--no-net", "--pedantic",
                                      str(metainfo))
    assert status == 0, output
    component = ElementTree.parse(metainfo).getroot()
    assert component.findtext("id") == identifier
    assert component.findtext("name") == values["product_name"]
    assert component.findtext("summary") == entry["Comment"]
    assert component.findtext("launchable") == f"{identifier}.desktop"
    (release,) = component.iter("release")
    assert release.attrib == {"version": values["version"], "date": values["release_date"]}


def test_the_icon_name_resolves_to_the_installed_icon_at_every_size_of_the_set(root):
    identifier = settings()["identifier"]
    icons = root / "usr" / "share" / "icons"
    for size in installation.icon_sizes():
        found = installation.lookup_icon(identifier, size, [icons, "/usr/share/icons"])
        assert found == str(icons / "hicolor" / f"{size}x{size}" / "apps" / f"{identifier}.png")
        source = installation.SOURCE_DIR / "icons" / f"{size}x{size}.png"
        assert Path(found).read_bytes() == source.read_bytes()


class FromPath(User):
    """The installed command, started from the user's home with the
    installation's bin folder on PATH."""

    def __init__(self, root, user_root):
        super().__init__(user_root)
        self.env["PATH"] = f"{root / 'usr' / 'bin'}:{self.env['PATH']}"
        self.folder = self.home
        self.program = root / "usr" / "bin" / settings()["package_name"]


def test_the_command_on_path_finds_the_server_beside_the_program(root, tmp_path, xserver):
    shell = Shell(FromPath(root, tmp_path), xserver)
    try:
        window = shell.wait_window()
        wait_for(lambda: xserver.pixel(*CENTRE) == SERVER_PAGE, 30, "the server's page")
        server = root / "usr" / "lib" / settings()["package_name"] / "binaires" / "tavro-poste.exe"
        programs = installation.programs_under(shell.process.pid)
        assert programs[0] == os.path.realpath(shell.layout.program) and str(server) in programs
        xserver.close(window)
        assert shell.wait_exit() == 0, shell.stderr()
    finally:
        shell.stop()
