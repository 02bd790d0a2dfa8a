"""The program under test: a runnable layout of its own in a temporary folder,
and the program started there with a clean environment."""

import os
import shutil
import signal
import subprocess
from pathlib import Path

from desktop import wait_for

# Stands in for the local server: notes that it started, then says nothing
# and waits for the end of its standard input.
QUIET_SERVER = """#!/bin/sh
echo $$ >> "$(dirname "$0")/../../server-starts"
exec cat > /dev/null
"""


class User:
    """A user of its own: HOME and the XDG folders in a temporary folder, so
    that nothing of the caller's is read or written."""

    def __init__(self, root):
        self.root = Path(root)
        self.home = self.root / "home"
        self.data_home = self.home / ".local" / "share"
        self.cache_home = self.home / ".cache"
        self.config_home = self.home / ".config"
        runtime_dir = self.root / "runtime"
        for folder in (self.data_home, self.cache_home, self.config_home, runtime_dir):
            folder.mkdir(parents=True)
        runtime_dir.chmod(0o700)
        self.env = {
            "PATH": "/usr/bin:/bin",
            "LANG": "C.UTF-8",
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_RUNTIME_DIR": str(runtime_dir),
        }


class Layout(User):
    """The program in a folder of its own, as it is delivered: the executable,
    and its server under binaires/; started from that folder."""

    def __init__(self, root, program):
        super().__init__(root)
        self.folder = self.root / "app"
        (self.folder / "binaires").mkdir(parents=True)
        self.program = self.folder / "coquille"
        shutil.copy2(program, self.program)
        self.place_server(QUIET_SERVER)

    @property
    def server(self):
        return self.folder / "binaires" / "tavro-poste.exe"

    def place_server(self, text):
        """Puts an executable script at binaires/tavro-poste.exe."""
        self.server.write_text(text)
        self.server.chmod(0o755)

    def server_starts(self):
        """The process ids of the quiet stand-in's starts."""
        starts = self.root / "server-starts"
        return starts.read_text().split() if starts.exists() else []

    def install_recorder(self, types, field_code):
        """Makes a recorder the default application for the MIME types (and
        x-scheme-handler/SCHEME) listed; it notes each argument it gets, in
        the desktop entry's field code ("%u": addresses, "%f": file paths),
        one a line, in the file this gives."""
        notes = self.root / "opened"
        recorder = self.root / "recorder.sh"
        recorder.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{notes}"\n')
        recorder.chmod(0o755)
        applications = self.data_home / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\n"
            f"Exec={recorder} {field_code}\nNoDisplay=true\n"
            "MimeType=" + "".join(f"{t};" for t in types) + "\n")
        (self.config_home / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"{t}=recorder.desktop\n" for t in types))
        return notes

    def program_files(self):
        """Every file under the program's folder, relative to it."""
        return sorted(str(p.relative_to(self.folder)) for p in self.folder.rglob("*"))


def children_by_parent():
    """Every process's children, by the parent's id, as /proc shows them now."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry.name))
    return children


def descendants(pid):
    """pid and the ids of all its descendant processes."""
    children = children_by_parent()
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def web_processes(pid):
    """The engine's web processes among pid's descendants."""
    found = set()
    for child in descendants(pid):
        try:
            if Path(f"/proc/{child}/comm").read_text().startswith("WebKitWebProces"):
                found.add(child)
        except OSError:
            pass
    return found


def process_gone(pid):
    """Gone, or ended and waiting to be reaped."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text()
    except (FileNotFoundError, ProcessLookupError):  # gone before, or while, it was read
        return True
    return state[state.rindex(")") + 2] in "ZX"


def full_pipe():
    """A pipe whose buffer is already full: a write to it waits until
    someone reads. Gives the reading end and the writing end."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    chunk = b"x" * 4096
    while True:
        try:
            os.write(write_end, chunk)
        except BlockingIOError:
            if chunk == b"x":
                break
            chunk = b"x"  # the last page may still take a few bytes
    os.set_blocking(write_end, True)
    return read_end, write_end


class Shell:
    """The program started in its layout; wrapper (strace, unshare) goes before it.
    Its standard error goes to a file, or with unread_stderr to a pipe that
    nobody reads, full from the start."""

    count = 0

    def __init__(self, layout, xserver, args=(), wrapper=(), unread_stderr=False):
        Shell.count += 1
        self.layout = layout
        self.xserver = xserver
        self.stderr_path = layout.root / f"stderr-{Shell.count}.txt"
        env = dict(layout.env)
        if xserver is not None:
            env["DISPLAY"] = xserver.name
        self.unread_end = None
        with open(self.stderr_path, "wb") as stderr:
            if unread_stderr:
                self.unread_end, stderr_end = full_pipe()
            else:
                stderr_end = stderr.fileno()
            self.process = subprocess.Popen(
                [*wrapper, str(layout.program), *args], cwd=layout.folder, env=env,
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr_end)
            if unread_stderr:
                os.close(stderr_end)

    def windows(self):
        """The program's mapped top-level windows."""
        found = []
        for pid in descendants(self.process.pid):
            found.extend(self.xserver.windows_of(pid))
        return found

    def wait_window(self, timeout=30):
        """The program's window, once it is mapped."""
        def mapped():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended ({self.process.returncode}) "
                                     f"before its window mapped:\n{self.stderr()}")
            return self.windows()
        windows = wait_for(mapped, timeout, "the program's window to map")
        assert len(windows) == 1, windows
        return windows[0]

    def wait_exit(self, timeout=20):
        """The exit status (negative: the signal that ended the program)."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s") from None

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def stop(self):
        """Kills what is left of the program when a test ends early."""
        if self.process.poll() is None:
            for pid in reversed(descendants(self.process.pid)):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.process.wait(timeout=20)
        if self.unread_end is not None:
            os.close(self.unread_end)
            self.unread_end = None
