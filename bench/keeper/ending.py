#!/usr/bin/python3
"""How soon the server's whole tree ends after the program, or a process that
keeps the tree, is ended, for each way of ending it, printed.

Runs the real program under its own Xvfb with the end-to-end tests' server
(a worker of its own that left its process group and ignores SIGTERM, and a
port held by each), ends it in each of the tests' ways, and polls every
millisecond until the guard, the keeper, the server and the worker are gone
and both ports are free. Prints the minimum, median and maximum over RUNS
runs of each way.

Usage: bench/keeper/ending.py BUILD_DIR [RUNS]    (default 5)
"""
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
try:
    from desktop import Xvfb
    from shell import Layout, Shell
    from test_end import ENDS, NO_CORE, SERVER, Tree
except ImportError as missing:
    sys.exit(f"the end-to-end helpers do not load ({missing}); Debian's /usr/bin/python3 has "
             "the python3-xlib and python3-pytest they need")


def one_run(program, xserver, end):
    with tempfile.TemporaryDirectory() as root:
        layout = Layout(root, program)
        layout.place_server(SERVER)
        shell = Shell(layout, xserver, wrapper=NO_CORE)
        try:
            window = shell.wait_window()
            tree = Tree(shell, layout)
            started = time.monotonic()
            end(shell, tree, xserver, window)
            while not tree.gone():
                if time.monotonic() - started > 30:
                    return None
                time.sleep(0.001)
            return time.monotonic() - started
        finally:
            shell.stop()


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    program = Path(sys.argv[1]) / "app" / "coquille"
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    xserver = Xvfb()
    try:
        print(f"{'way of ending':32} {'min':>8} {'median':>8} {'max':>8}   (ms, {runs} runs)")
        for name, (end, _) in ENDS.items():
            times = [one_run(program, xserver, end) for _ in range(runs)]
            if None in times:
                print(f"{name:32} the tree was still there after 30 s")
                continue
            ms = sorted(t * 1000 for t in times)
            print(f"{name:32} {ms[0]:8.1f} {statistics.median(ms):8.1f} {ms[-1]:8.1f}")
    finally:
        xserver.stop()


if __name__ == "__main__":
    main()
