"""What the soak reads of the running program: the memory of its processes,
and how late its window handles clicks."""

import os
import select
import threading
import time
from pathlib import Path

from Xlib import X, display, error, protocol
from Xlib.ext import xtest

from shell import children_by_parent

# The kinds of the program's processes, in the order they are printed; the
# server's tree is read apart.
KINDS = ("shell", "keepers", "web", "network")


def kib_fields(path):
    """The "Name:   1234 kB" lines of a /proc file, in KiB; none when the
    process went."""
    fields = {}
    try:
        with open(path) as lines:
            for line in lines:
                name, _, value = line.partition(":")
                if value.endswith("kB\n"):
                    fields[name] = int(value.split()[0])
    except OSError:
        pass
    return fields



def below(pid, children):
    """The descendants of pid, pid left out."""
    found, todo = [], list(children.get(pid, []))
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def kind_of(pid, program):
    """The kind of one of the shell's descendants, or None for another
    program (the recorder that opens a download)."""
    try:
        if os.readlink(f"/proc/{pid}/exe") == program:
            return "keepers"
        name = Path(f"/proc/{pid}/comm").read_text()
    except OSError:
        return None
    if name.startswith("WebKitWebProces"):
        return "web"
    if name.startswith("WebKitNetworkPr"):
        return "network"
    return None


class Tree:
    """The shell's processes: its guard and keeper (its own program forked),
    the engine's web and network processes; the server's tree, under the
    keeper, apart."""

    def __init__(self, shell_pid, program):
        self.shell = shell_pid
        self.program = str(program)

    def processes(self):
        """(kind, pid) of each process of the program, and the server's pids."""
        children = children_by_parent()
        found, server = [("shell", self.shell)], set()
        # Each process comes before its descendants: the guard and the keeper
        # before the server's tree that they hold.
        for pid in below(self.shell, children):
            if pid in server:
                continue
            kind = kind_of(pid, self.program)
            if kind == "keepers":
                server.update(p for p in below(pid, children) if kind_of(p, self.program) is None)
            if kind is not None:
                found.append((kind, pid))
        return found, server

    def web_processes(self):
        return [pid for kind, pid in self.processes()[0] if kind == "web"]

    def memory(self):
        """In KiB: the shell's resident memory; the proportional share of
        each kind, and the part of the whole that is pages of files (the
        libraries, shared with every program of the machine that maps
        them, whose share falls as others start); the server's share."""
        found, server = self.processes()
        pss = dict.fromkeys(KINDS, 0)
        files = 0
        for kind, pid in found:
            rollup = kib_fields(f"/proc/{pid}/smaps_rollup")
            pss[kind] += rollup.get("Pss", 0)
            files += rollup.get("Pss_File", 0)
        return {"rss": kib_fields(f"/proc/{self.shell}/status").get("VmRSS", 0), "pss": pss,
                "files": files,
                "server": sum(kib_fields(f"/proc/{pid}/smaps_rollup").get("Pss", 0)
                              for pid in server)}


class ClickProbe(threading.Thread):
    """Clicks in the middle of the window every `every` seconds through XTest,
    each followed at once by a _NET_WM_PING: GTK answers the ping from its
    main thread when it takes the events that came before it, so the time
    from the click to the answer is how late the window handled the click.
    It has a connection to the X server of its own, and its own thread, so
    that what the soak reads meanwhile does not delay the answers' times."""

    def __init__(self, xvfb, window, every):
        super().__init__(daemon=True)
        geometry = xvfb.geometry(window)
        self.x = geometry["x"] + geometry["width"] // 2
        self.y = geometry["y"] + geometry["height"] // 2
        self.display = display.Display(xvfb.name)
        self.window = self.display.create_resource_object("window", window)
        self.protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.ping = self.display.intern_atom("_NET_WM_PING")
        self.display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.every = every
        self.lock = threading.Lock()
        self.sent = {}
        self.answered = {}
        self.clicking = threading.Event()
        self.clicking.set()
        self.stopping = threading.Event()

    def run(self):
        next_click = time.monotonic()
        while not self.stopping.is_set():
            now = time.monotonic()
            if now >= next_click and self.clicking.is_set():
                self.click(now)
                next_click = max(next_click + self.every, now)
            # Xlib may have read an answer into its queue already, while it
            # sent the click: then the socket has nothing more to wait for.
            if not self.display.pending_events():
                select.select([self.display.fileno()], [], [],
                              max(0, next_click - time.monotonic()))
            now = time.monotonic()
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == X.ClientMessage and event.client_type == self.protocols:
                    with self.lock:
                        self.answered.setdefault(event.data[1][1], now)
        self.display.close()

    def click(self, now):
        with self.lock:
            stamp = len(self.sent) + 1
            self.sent[stamp] = now
        xtest.fake_input(self.display, X.MotionNotify, x=self.x, y=self.y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        message = protocol.event.ClientMessage(
            window=self.window, client_type=self.protocols,
            data=(32, [self.ping, stamp, self.window.id, 0, 0]))
        # The window is gone when the program has ended: the soak says so.
        self.window.send_event(message, event_mask=0, onerror=error.CatchError(error.BadWindow))
        self.display.flush()

    def stop_clicking(self):
        """No more clicks; the answers to those sent are still taken."""
        self.clicking.clear()

    def stop(self):
        self.stopping.set()
        self.join(timeout=10)

    def clicks(self, start, end, within):
        """(when it was sent, how late it was handled) of each click sent
        between start and end, once all have been handled or `within`
        seconds have passed; one not handled by then counts with its delay
        so far."""
        deadline = time.monotonic() + within
        while True:
            now = time.monotonic()
            with self.lock:
                sent = [(stamp, at) for stamp, at in self.sent.items() if start <= at < end]
                waiting = [stamp for stamp, _ in sent if stamp not in self.answered]
                if not waiting or now >= deadline:
                    return [(at, self.answered.get(stamp, now) - at) for stamp, at in sent]
            time.sleep(0.01)
