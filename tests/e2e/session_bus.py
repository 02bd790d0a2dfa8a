"""A private D-Bus session bus for a test, and a client of it: the program
started with its address finds there the accessibility bus, the
status-notifier watcher the test runs, and nothing of the caller's."""

import json
import os
import subprocess
import sys
from pathlib import Path

from gi.repository import Gio, GLib

from desktop import read_line, wait_for

HERE = Path(__file__).resolve().parent


class SessionBus:
    """dbus-daemon with the session configuration, on an address of its own;
    the services it starts (the accessibility bus, the desktop portal) get
    the environment ENV, and its messages go to LOG."""

    def __init__(self, log, env):
        read_end, write_end = os.pipe()
        with open(log, "ab") as messages:
            self.process = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                 f"--print-address={write_end}"],
                pass_fds=(write_end,), env=env, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=messages)
        os.close(write_end)
        try:
            self.address = read_line(read_end, 20)
        finally:
            os.close(read_end)
        if not self.address:
            self.stop()
            raise RuntimeError("dbus-daemon gave no address within 20 s")
        self.connection = Gio.DBusConnection.new_for_address_sync(
            self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, name, path, interface, method, arguments=None, reply=None):
        """A method call, its answer unpacked into Python values."""
        answer = self.connection.call_sync(name, path, interface, method, arguments,
                                           GLib.VariantType(reply) if reply else None,
                                           Gio.DBusCallFlags.NO_AUTO_START, 10000, None)
        return answer.unpack() if answer is not None else None

    def properties(self, name, path, interface):
        (values,) = self.call(name, path, "org.freedesktop.DBus.Properties", "GetAll",
                              GLib.Variant("(s)", (interface,)), "(a{sv})")
        return values

    def has_owner(self, name):
        (owned,) = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner",
                             GLib.Variant("(s)", (name,)), "(b)")
        return owned

    def activation_environment(self, variables):
        """Adds to the environment of the services the bus starts, as a
        desktop session does once its compositor is up."""
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment", GLib.Variant("(a{ss})", (variables,)))

    def stop(self):
        if getattr(self, "connection", None) is not None:
            self.connection.close_sync(None)
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Watcher:
    """The status-notifier watcher of status_notifier_watcher.py on the bus,
    with a host registered or not; it notes each item's registration in a
    file."""

    NAME = "org.kde.StatusNotifierWatcher"

    def __init__(self, bus, notes, with_host=True):
        self.notes = Path(notes)
        self.process = subprocess.Popen(
            [sys.executable, str(HERE / "status_notifier_watcher.py"), bus.address,
             str(self.notes), "host" if with_host else "no-host"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        wait_for(lambda: bus.has_owner(self.NAME), 20, "the watcher to take its name")

    def registrations(self):
        """[{"service": ..., "sender": ...}] in the order the items came."""
        if not self.notes.exists():
            return []
        return [json.loads(line) for line in self.notes.read_text().splitlines()]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
