"""However the program ends, and whatever ends the processes that keep its
server, the server's whole tree ends with it; the signals that ask a program
to end end it as closing its window does, and what its pages stored is kept."""

import os
import signal
import socket
from pathlib import Path

import pytest

from desktop import wait_for
from servers import script
from shell import process_gone

# A server with a worker of its own that left its process group, ignores the
# signals that ask a process to end, and holds a port; the server holds one
# too. On the test's word the server kills its own parent.
SERVER = script("""
import signal, socket

if os.fork() == 0:
    os.setsid()
    for polite in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(polite, signal.SIG_IGN)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    record("worker", f"{os.getpid()} {listener.getsockname()[1]}")
    time.sleep(600)
    os._exit(0)

port = serve("#123456")
record("server", f"{os.getpid()} {port}")

def kill_own_parent():
    wait_for_file("kill-parent", timeout=600)
    os.kill(os.getppid(), signal.SIGKILL)

threading.Thread(target=kill_own_parent, daemon=True).start()
wait_for_end_of_input()
""")

# No core file for the ends that would write one.
NO_CORE = ("sh", "-c", 'ulimit -c 0 && exec "$0" "$@"')


def parent_of(pid):
    stat = Path(f"/proc/{pid}/stat").read_text()
    return int(stat[stat.rindex(")") + 2:].split()[1])


def port_is_free(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def note(layout, name):
    path = layout.root / name
    return wait_for(lambda: path.exists() and path.read_text().split(), 30,
                    f"the server's note {name!r}")


class Tree:
    """The server's processes as the program started them: the guard (the
    program's child), the keeper, the server, and the worker."""

    def __init__(self, shell, layout):
        server, server_port = map(int, note(layout, "server"))
        worker, worker_port = map(int, note(layout, "worker"))
        self.keeper = parent_of(server)
        self.guard = parent_of(self.keeper)
        assert parent_of(self.guard) == shell.process.pid
        self.processes = [self.guard, self.keeper, server, worker]
        self.ports = [server_port, worker_port]

    def gone(self):
        return all(map(process_gone, self.processes)) and all(map(port_is_free, self.ports))


def shell_signal(number):
    def end(shell, tree, xserver, window):
        os.kill(shell.process.pid, number)
    return end


def cut_display(shell, tree, xserver, window):
    # The X server closes the program's connection, as when it ends or the
    # session is closed.
    xserver.run_tool("xdotool", "windowkill", str(window))


def kill_keeper(shell, tree, xserver, window):
    os.kill(tree.keeper, signal.SIGKILL)


def kill_guard(shell, tree, xserver, window):
    os.kill(tree.guard, signal.SIGKILL)


def server_kills_keeper(shell, tree, xserver, window):
    (shell.layout.root / "kill-parent").touch()


# How the program ended, and its status then; None: it goes on.
ENDS = {
    "shell SIGKILL": (shell_signal(signal.SIGKILL), -signal.SIGKILL),
    "shell SIGTERM": (shell_signal(signal.SIGTERM), 0),
    "shell SIGINT": (shell_signal(signal.SIGINT), 0),
    "shell SIGHUP": (shell_signal(signal.SIGHUP), 0),
    "shell SIGABRT": (shell_signal(signal.SIGABRT), -signal.SIGABRT),
    "shell SIGSEGV": (shell_signal(signal.SIGSEGV), -signal.SIGSEGV),
    "display cut": (cut_display, 0),
    "keeper SIGKILL": (kill_keeper, None),
    "guard SIGKILL": (kill_guard, None),
    "keeper SIGKILL by the server": (server_kills_keeper, None),
}


@pytest.mark.parametrize("how", ENDS)
def test_the_servers_whole_tree_ends_however_it_is_ended(start, layout, xserver, how):
    end, status = ENDS[how]
    layout.place_server(SERVER)
    shell = start(wrapper=NO_CORE)
    window = shell.wait_window()
    tree = Tree(shell, layout)
    assert not tree.gone()

    end(shell, tree, xserver, window)
    wait_for(tree.gone, 10, "every process of the server's tree to end and its ports to be free")
    if status is None:
        assert shell.process.poll() is None, shell.stderr()
        assert shell.windows() == [window]
        xserver.close(window)
        status = 0
    assert shell.wait_exit() == status, shell.stderr()


# A page that says what it finds kept (a cookie, an entry of its storage),
# then keeps them. Storage belongs to an origin, port included: the server
# serves on the port the test gives it, the same at each start.
STORING_SERVER = script("""
page = b'''<!doctype html><meta charset=utf-8><script>
const cookie = document.cookie.includes("garde=oui") ? "oui" : "non";
const stored = localStorage.getItem("garde") || "non";
document.cookie = "garde=oui; max-age=86400; path=/";
localStorage.setItem("garde", "oui");
fetch(`/seen?cookie=${cookie}&storage=${stored}`);
</script>'''

class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        record("seen", self.path)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *args):
        pass

with open(os.path.join(ROOT, "port")) as given:
    port = int(given.read())
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Pages)
threading.Thread(target=server.serve_forever, daemon=True).start()
announce(f"http://127.0.0.1:{server.server_address[1]}/")
wait_for_end_of_input()
""")


@pytest.mark.parametrize("how", ["SIGTERM", "SIGINT", "SIGHUP"])
def test_what_pages_stored_is_kept_when_a_signal_ends_the_program(start, layout, how):
    layout.place_server(STORING_SERVER)
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        (layout.root / "port").write_text(str(probe.getsockname()[1]))
    seen = layout.root / "seen"

    def reports():
        return [line for line in seen.read_text().split() if line.startswith("/seen")] \
            if seen.exists() else []

    first = start()
    first.wait_window()
    assert wait_for(reports, 30, "the page's first report") == ["/seen?cookie=non&storage=non"]
    os.kill(first.process.pid, getattr(signal, how))
    assert first.wait_exit() == 0, first.stderr()

    second = start()
    second.wait_window()
    wait_for(lambda: len(reports()) == 2, 30, "the page's report after the new start")
    assert reports()[1] == "/seen?cookie=oui&storage=oui"
