"""Fixtures of the end-to-end tests: one Xvfb per test session, and for each
test a fresh layout of the program and a way to start it there; for the
tests that ask for them, a private session bus, a status-notifier watcher
on it, and a Wayland compositor."""

import os

import pytest

from desktop import Xvfb
from session_bus import SessionBus, Watcher
from shell import Layout, Shell
from wayland import Weston


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("COQUILLE_PROGRAM")
    if not path:
        pytest.fail("COQUILLE_PROGRAM must name the built program (ctest sets it)")
    return path


@pytest.fixture(scope="session")
def xserver():
    server = Xvfb()
    yield server
    server.stop()


@pytest.fixture
def layout(tmp_path, program):
    return Layout(tmp_path, program)


@pytest.fixture
def start(layout, xserver):
    """start(*args, wrapper=(), unread_stderr=False) starts the program on the test
    session's display."""
    started = []

    def start_shell(*args, wrapper=(), unread_stderr=False):
        shell = Shell(layout, xserver, args, wrapper, unread_stderr)
        started.append(shell)
        return shell

    yield start_shell
    for shell in started:
        shell.stop()


@pytest.fixture
def bus(layout, xserver):
    """A session bus of the test's own, which the program started after it
    uses, as a desktop session's on the test session's display."""
    session = SessionBus(layout.root / "dbus.log", {**layout.env, "DISPLAY": xserver.name})
    layout.env["DBUS_SESSION_BUS_ADDRESS"] = session.address
    yield session
    session.stop()


@pytest.fixture
def watcher(bus, layout):
    """watcher(with_host=True) starts a status-notifier watcher on the bus."""
    made = []

    def start_watcher(with_host=True):
        made.append(Watcher(bus, layout.root / "registrations", with_host))
        return made[-1]

    yield start_watcher
    for running in made:
        running.stop()


@pytest.fixture
def wayland(layout, xserver, bus):
    """Weston on the session's X server, in a session with its bus; the
    program started after it is a Wayland client, as in a Wayland session,
    where DISPLAY names the compositor's X server for the programs that only
    speak X11."""
    compositor = Weston(xserver, layout.env["XDG_RUNTIME_DIR"], layout.root / "weston.log")
    layout.env["WAYLAND_DISPLAY"] = compositor.socket.name
    # The desktop's services that the bus starts (its portal among them) find the compositor.
    bus.activation_environment({"WAYLAND_DISPLAY": compositor.socket.name})
    yield compositor
    compositor.stop()
