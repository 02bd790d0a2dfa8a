"""A Wayland compositor for the end-to-end tests: Debian's Weston, nested in
the test session's Xvfb through its X11 back end. Its clients are Wayland
clients like any other; nested, it has a seat (the X server's pointer and
keyboard, which the X test extension drives) and shows its output in a
window of the X server, whose pixels the tests read. Weston's headless back
end has neither: no seat, so nothing can be clicked and GTK complains of
the missing one, and pixels only through its screenshot client."""

import subprocess
from pathlib import Path

from desktop import SCREEN_HEIGHT, SCREEN_WIDTH, wait_for

SOCKET = "wayland-tavro"
# The compositor's output, and so its window on the X server, leaves a strip
# of the screen below it: Weston's X11 back end follows the X pointer only
# from the moment the pointer enters its window, which it never does while
# the window covers the whole screen (see Weston.point).
OUTPUT_WIDTH, OUTPUT_HEIGHT = SCREEN_WIDTH, SCREEN_HEIGHT - 40


class Weston:
    """Weston on the X server, its socket in RUNTIME_DIR; its messages go to LOG."""

    def __init__(self, xserver, runtime_dir, log):
        self.socket = Path(runtime_dir) / SOCKET
        with open(log, "ab") as messages:
            self.process = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", f"--socket={SOCKET}", "--no-config",
                 "--idle-time=0", "--use-pixman", f"--width={OUTPUT_WIDTH}",
                 f"--height={OUTPUT_HEIGHT}"],
                env={"PATH": "/usr/bin:/bin", "DISPLAY": xserver.name,
                     "XDG_RUNTIME_DIR": str(runtime_dir)},
                stdin=subprocess.DEVNULL, stdout=messages, stderr=messages)

        def ready():
            if self.process.poll() is not None:
                raise AssertionError(f"weston ended ({self.process.returncode}): see {log}")
            return self.socket.exists()
        wait_for(ready, 20, "weston's socket")

    def point(self, xserver, x, y):
        """The compositor's pointer to that point of its output: the X
        pointer goes out of the compositor's window, into the strip below
        it, then in at the point, so that the compositor sees it enter."""
        xserver.move(x, OUTPUT_HEIGHT + 20)
        xserver.move(x, y)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def area_of(xserver, colour, step=8):
    """The screen's rectangle that the colour fills, found on a grid of
    `step` pixels, then to the pixel along a row and a column near its top
    left corner, off the text a page centres; None when the colour is not on
    the screen."""
    found = {}
    for y in range(0, SCREEN_HEIGHT, step):
        row = xserver.grab(0, y, SCREEN_WIDTH, 1)[0]
        xs = [x for x in range(0, SCREEN_WIDTH, step) if row[x] == colour]
        if xs:
            found[y] = xs
    if len(found) < 2:
        return None
    y = sorted(found)[1]
    x = found[y][1] if len(found[y]) > 1 else found[y][0]
    row = xserver.grab(0, y, SCREEN_WIDTH, 1)[0]
    column = [pixel for (pixel,) in xserver.grab(x, 0, 1, SCREEN_HEIGHT)]
    left, right = run_length(row[x::-1], colour), run_length(row[x:], colour)
    up, down = run_length(column[y::-1], colour), run_length(column[y:], colour)
    return {"x": x - left + 1, "y": y - up + 1, "width": left + right - 1,
            "height": up + down - 1}


def run_length(pixels, colour):
    """How many of the pixels, from the first, are of the colour."""
    count = 0
    for pixel in pixels:
        if pixel != colour:
            break
        count += 1
    return count
