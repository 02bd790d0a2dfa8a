"""The Debian package, put on this machine as a school's technician would:
built by scripts/package.sh, checked by lintian, installed with apt-get,
started from its desktop entry, closed, then removed without a trace.

Installing changes the whole machine, so it needs root, and one run at a time
holds a lock for the whole cycle; a run removes what it installed even when
it fails. A run killed halfway leaves a note in the lock file, and the next
run removes that package first; a package that someone else installed is
left alone, and the test fails instead."""

import contextlib
import fcntl
import io
import os
import shlex
import shutil
import signal
import subprocess
import tarfile
import tempfile
import time
from pathlib import Path

import pytest

import installation
import waiting_page
from desktop import colour, wait_for
from installation import settings
from shell import Shell, User, descendants, process_gone

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="installing a package needs root")

LOCK = Path("/run/lock/tavro-coquille-install-test")
INSTALLED_NOTE = "installed by the install test\n"
SERVER_PAGE = colour("#f8fafc")  # the stand-in server's page background


@pytest.fixture(scope="module")
def package():
    status, output = installation.run(
        "bash", str(installation.SOURCE_DIR / "scripts" / "package.sh"),
        os.environ["COQUILLE_BUILD_DIR"])
    assert status == 0, output
    built = Path(output.strip().splitlines()[-1])
    # apt reads a local package as an unprivileged user of its own: the
    # package goes into a folder anyone can read.
    folder = Path(tempfile.mkdtemp(prefix="tavro-coquille-package-"))
    try:
        folder.chmod(0o755)
        shutil.copy(built, folder)
        yield folder / built.name
    finally:
        shutil.rmtree(folder)


def field(package, name):
    status, output = installation.run("dpkg-deb", "--field", str(package), name)
    assert status == 0, output
    return output.strip()


def members(package):
    """The paths of the package's files, links and folders, absolute."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(package)], capture_output=True,
                          check=True, timeout=60).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return {member.name.removeprefix("."): member for member in archive.getmembers()
                if member.name not in (".", "./")}


def test_the_package_is_named_and_described_after_the_settings_with_computed_depends(package):
    values = settings()
    assert package.name == f"{values['package_name']}_{values['version']}_amd64.deb"
    assert field(package, "Package") == values["package_name"]
    assert field(package, "Version") == values["version"]
    assert field(package, "Maintainer").startswith(values["company_name"] + " <")
    assert field(package, "Description").splitlines()[0] == values["description"]
    depends = {dependency.split()[0] for dependency in field(package, "Depends").split(", ")}
    # From the programs' libraries, and the MIME database the program reads.
    assert {"libc6", "libstdc++6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libsoup-3.0-0",
            "shared-mime-info"} <= depends, depends

    files = sorted(path.lstrip("/") for path, member in members(package).items()
                   if not member.isdir())
    assert files == installation.expected_files()


def test_lintian_finds_no_error(package):
    status, output = installation.run("lintian", "--info", str(package))
    errors = [line for line in output.splitlines() if line.startswith("E:")]
    assert errors == [], output
    assert status == 0, output


@contextlib.contextmanager
def install_lock():
    """The machine's one install test at a time; waits for another run."""
    LOCK.parent.mkdir(exist_ok=True)  # a container may start without it
    with open(os.open(LOCK, os.O_RDWR | os.O_CREAT, 0o644), "r+") as lock:
        deadline = time.monotonic() + 900
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise AssertionError(f"another run held {LOCK} for 15 minutes") from None
                time.sleep(1)
        yield lock


def note(lock, text):
    lock.seek(0)
    lock.truncate()
    lock.write(text)
    lock.flush()
    os.fsync(lock.fileno())


def package_state(name):
    status, output = installation.run("dpkg-query", "--show", "--showformat=${db:Status-Status}",
                                      name)
    return output.strip() if status == 0 else "not-installed"


def apt_get(*args, cwd=None):
    # Another apt or dpkg on the machine holds its lock for a while: wait.
    status, output = installation.run(
        "apt-get", "--yes", "--option", "DPkg::Lock::Timeout=600", *args, cwd=cwd,
        env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
    assert status == 0, output


class Launcher(User):
    """A command started as a desktop starts it: from the user's home."""

    def __init__(self, root, program):
        super().__init__(root)
        self.folder = self.home
        self.program = program
        # The stand-in server prepares its database for 10 s before it
        # announces its address; the test holds it meanwhile (see below).
        self.env["TAVRO_POSTE_PREPARATION_MS"] = "10000"


def window_class(xserver, window):
    # WM_CLASS(STRING) = "instance", "class"
    return xserver.properties(window, "WM_CLASS").split('"')[3]


def start_from_desktop_entry_and_close(user_root, xserver):
    values = settings()
    identifier, package = values["identifier"], values["package_name"]
    entry = installation.desktop_entry(f"/usr/share/applications/{identifier}.desktop")
    command = shlex.split(entry["Exec"])
    assert not any("%" in word for word in command), command  # no field code: nothing is passed
    user = Launcher(user_root, command[0])
    shell = Shell(user, xserver, command[1:])
    try:
        window = shell.wait_window()
        assert window_class(xserver, window) == entry["StartupWMClass"]
        icon = Path(f"/usr/share/icons/hicolor/16x16/apps/{identifier}.png")
        assert xserver.icons(window) == [installation.argb_pixels(icon)]

        # The server is stopped from its start until the waiting page has
        # shown, so that the page shows first however slow the machine is.
        server_program = f"/usr/lib/{package}/binaires/tavro-poste.exe"

        def server():
            for pid in descendants(shell.process.pid):
                with contextlib.suppress(OSError):
                    if os.readlink(f"/proc/{pid}/exe") == server_program:
                        return pid
            return None
        pid = wait_for(server, 10, "the bundled server to start", period=0.01)
        os.kill(pid, signal.SIGSTOP)
        waiting_page.wait_until_painted(xserver)
        os.kill(pid, signal.SIGCONT)
        wait_for(lambda: xserver.pixel(*waiting_page.CENTRE) == SERVER_PAGE, 30,
                 "the server's page")

        xserver.close(window)
        assert shell.wait_exit() == 0, shell.stderr()
        wait_for(lambda: process_gone(pid), 10, "the server's process to go")
        return user
    finally:
        shell.stop()


def test_the_package_installs_starts_from_its_launcher_and_is_removed_without_a_trace(
        package, tmp_path, xserver):
    values = settings()
    name, identifier = values["package_name"], values["identifier"]
    paths = members(package)
    with install_lock() as lock:
        if package_state(name) != "not-installed":
            assert lock.read() == INSTALLED_NOTE, \
                f"{name} is installed on this machine, not by this test: remove it first"
            apt_get("purge", name)
        there_before = {path for path in paths if os.path.lexists(path)}

        note(lock, INSTALLED_NOTE)
        try:
            apt_get("install", f"./{package.name}", cwd=package.parent)
            assert package_state(name) == "installed"
            for size in installation.icon_sizes():
                assert installation.lookup_icon(identifier, size, ["/usr/share/icons"]) == \
                    f"/usr/share/icons/hicolor/{size}x{size}/apps/{identifier}.png"
            user = start_from_desktop_entry_and_close(tmp_path, xserver)
        finally:
            apt_get("purge", name)
            note(lock, "")

    assert package_state(name) == "not-installed"
    left = sorted(path for path in paths if os.path.lexists(path) and path not in there_before)
    assert left == []
    assert sorted(Path("/var/lib/dpkg/info").glob(f"{name}.*")) == []
    # The browser data belongs to the user: removing the package keeps it.
    assert (user.data_home / identifier).is_dir()
