"""Fixtures of the end-to-end tests: one Xvfb per test session, and for each
test a fresh layout of the program and a way to start it there."""

import os

import pytest

from desktop import Xvfb
from shell import Layout, Shell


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
