"""The X server side of the end-to-end tests: a private Xvfb, windows found by
process, their geometry and properties as the X server reports them, pixels
read straight from the screen, and closing a window as a user does."""

import os
import select
import subprocess
import time

from Xlib import X, display, error, protocol
from Xlib.ext import xtest

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080


class Xvfb:
    """An X server of its own on a free display that it picks itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
             "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            number = read_line(read_end, 20)
        finally:
            os.close(read_end)
        if not number:
            self.process.kill()
            self.process.wait()
            raise RuntimeError("Xvfb did not report a display within 20 s")
        self.name = f":{number}"
        # The server reports its number a moment before it accepts clients.
        self.connection = wait_for(self._connect, 20, f"Xvfb to accept clients on {self.name}",
                                   period=0.01)

    def _connect(self):
        try:
            return display.Display(self.name)
        except error.DisplayConnectionError:
            return None

    def stop(self):
        self.connection.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    # Windows.

    def windows_of(self, pid):
        """The mapped top-level windows whose _NET_WM_PID is pid."""
        atom = self.connection.intern_atom("_NET_WM_PID")
        found = []
        for window in self.connection.screen().root.query_tree().children:
            try:
                prop = window.get_full_property(atom, X.AnyPropertyType)
                mapped = window.get_attributes().map_state == X.IsViewable
            except Exception:  # the window went meanwhile
                continue
            if prop is not None and list(prop.value) == [pid] and mapped:
                found.append(window.id)
        return found

    def run_tool(self, *args):
        result = subprocess.run(args, env={**os.environ, "DISPLAY": self.name},
                                capture_output=True, text=True, timeout=20, check=True)
        return result.stdout

    def geometry(self, window):
        """Position and size of the window's client area, from xwininfo."""
        info = {}
        for line in self.run_tool("xwininfo", "-id", str(window)).splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return {"x": int(info["Absolute upper-left X"]), "y": int(info["Absolute upper-left Y"]),
                "width": int(info["Width"]), "height": int(info["Height"])}

    def properties(self, window, *names):
        """xprop's text for the named properties of the window."""
        return self.run_tool("xprop", "-id", str(window), *names)

    def icons(self, window):
        """The images of _NET_WM_ICON: (width, height, ARGB pixels) each."""
        prop = self.connection.create_resource_object("window", window).get_full_property(
            self.connection.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
        values = list(prop.value) if prop is not None else []
        images = []
        while len(values) >= 2:
            width, height = values[0], values[1]
            images.append((width, height, values[2:2 + width * height]))
            values = values[2 + width * height:]
        return images

    def resize(self, window, width, height):
        self.run_tool("xdotool", "windowsize", str(window), str(width), str(height))

    def close(self, window):
        """Sends what a window manager sends when the user clicks the close button."""
        target = self.connection.create_resource_object("window", window)
        message = protocol.event.ClientMessage(
            window=target, client_type=self.connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [self.connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(message, event_mask=0)
        self.connection.flush()

    def move(self, x, y):
        """The pointer to that point of the screen, through the X test extension."""
        xtest.fake_input(self.connection, X.MotionNotify, x=x, y=y)
        self.connection.sync()

    def click(self, x, y):
        """A click of the first button at that point of the screen, through the
        X test extension, as a user's."""
        xtest.fake_input(self.connection, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.connection, X.ButtonPress, 1)
        xtest.fake_input(self.connection, X.ButtonRelease, 1)
        self.connection.sync()

    def answers(self, window, timeout):
        """Whether the window's program handles what was sent to the window
        before, within timeout seconds: GTK answers a _NET_WM_PING from its
        main thread, in its turn after the events that came before it."""
        root = self.connection.screen().root
        protocols = self.connection.intern_atom("WM_PROTOCOLS")
        ping = self.connection.intern_atom("_NET_WM_PING")
        self.pings = getattr(self, "pings", 0) + 1
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        target = self.connection.create_resource_object("window", window)
        target.send_event(protocol.event.ClientMessage(
            window=target, client_type=protocols, data=(32, [ping, self.pings, window, 0, 0])),
            event_mask=0)
        self.connection.flush()
        deadline = time.monotonic() + timeout
        try:
            while True:
                while self.connection.pending_events():
                    event = self.connection.next_event()
                    if (event.type == X.ClientMessage and event.client_type == protocols
                            and list(event.data[1][:2]) == [ping, self.pings]):
                        return True
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                select.select([self.connection.fileno()], [], [], left)
        finally:
            root.change_attributes(event_mask=0)
            self.connection.sync()

    # Pixels.

    def grab(self, x, y, width, height):
        """The screen's pixels in the rectangle, as rows of (red, green, blue)."""
        root = self.connection.screen().root
        data = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        # 24-bit depth: four bytes a pixel, blue, green, red, padding.
        return [[(data[i + 2], data[i + 1], data[i])
                 for i in range(row * width * 4, (row + 1) * width * 4, 4)]
                for row in range(height)]

    def pixel(self, x, y):
        return self.grab(x, y, 1, 1)[0][0]


def read_line(fd, timeout):
    """Reads up to a newline; the writer must not find the pipe closed before
    it has written the whole line."""
    text = b""
    deadline = time.monotonic() + timeout
    while not text.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
        chunk = os.read(fd, 64) if ready else b""
        if not chunk:
            break
        text += chunk
    return text.decode().strip()


def colour(text):
    """(red, green, blue) of "#rrggbb"."""
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def wait_for(condition, timeout, what, period=0.05):
    """Polls condition until it gives a true value, at most timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(period)
