"""How the window's pages are drawn. The shell's own pages are drawn without
acceleration; the server's as the machine's GL driver allows, which the
shell asks at its first start and remembers in its cache folder, with what
identifies the driver. The engine's threads in the web process show how it
draws: a compositor when the page is in layers, and the workers that paint
them, on the processor or through GL."""

import json
from pathlib import Path

import waiting_page
from desktop import colour, wait_for
from servers import script
from shell import descendants

SERVER_PAGE = colour("#123456")
CPU_RENDERING = "WEBKIT_SKIA_ENABLE_CPU_RENDERING"

# Shows the server's page once the test has looked at the waiting page.
SERVER = script("""
record("server-pid", os.getpid())
wait_for_file("announce")
port = serve("#123456")
announce(f"http://127.0.0.1:{port}/")
wait_for_end_of_input()
""")


def memo_file(layout):
    return layout.cache_home / "org.tavro.coquille" / "gl-driver.json"


def web_process(shell):
    """The engine's process that shows the window's page."""
    def found():
        for pid in descendants(shell.process.pid):
            try:
                if Path(f"/proc/{pid}/comm").read_text().startswith("WebKitWebProces"):
                    return pid
            except OSError:
                pass
        return None
    return wait_for(found, 30, "the web process")


def threads(pid):
    names = []
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            names.append((task / "comm").read_text().strip())
        except OSError:
            pass
    return names


def in_layers(pid):
    return any("Compositor" in name for name in threads(pid))


def environment(pid):
    entries = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    return dict(entry.decode().split("=", 1) for entry in entries if b"=" in entry)


def coquille_lines(shell):
    return [line for line in shell.stderr().splitlines() if line.startswith("[coquille] ")]


def remembered(start, layout, xserver):
    """Starts the program once, so that it asks the driver and remembers it;
    gives what it remembered."""
    shell = start()
    window = shell.wait_window()
    waiting_page.wait_until_painted(xserver)
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
    return json.loads(memo_file(layout).read_text())


def plant(layout, memo, **changes):
    memo_file(layout).write_text(json.dumps({**memo, **changes}))


def on_the_servers_page(start, layout, xserver):
    """The program on the waiting page, then on the server's: its web process
    as each showed."""
    layout.place_server(SERVER)
    shell = start()
    window = shell.wait_window()
    waiting_page.wait_until_painted(xserver)
    pid = web_process(shell)
    waiting = {"in layers": in_layers(pid), "environment": environment(pid)}
    (layout.root / "announce").touch()
    geometry = xserver.geometry(window)
    wait_for(lambda: xserver.pixel(geometry["x"] + 10, geometry["y"] + 10) == SERVER_PAGE, 30,
             "the server's page")
    return shell, pid, waiting


def test_the_first_start_asks_the_driver_and_remembers_it(start, layout, xserver):
    memo = remembered(start, layout, xserver)
    # The machines that run the tests have Mesa, which the engine needs.
    assert memo["state"] == "found", memo
    assert memo["detail"], memo
    assert isinstance(memo["identity"], str), memo


def test_with_a_driver_that_draws_on_the_processor_the_servers_page_is_painted_there(
        start, layout, xserver):
    plant(layout, remembered(start, layout, xserver), state="found",
          detail="llvmpipe (LLVM 15.0.6, 256 bits)")
    shell, pid, waiting = on_the_servers_page(start, layout, xserver)
    assert not waiting["in layers"]
    assert waiting["environment"].get(CPU_RENDERING) == "1"
    wait_for(lambda: in_layers(pid), 30, "the server's page in layers")
    names = threads(pid)
    assert "SkiaCPUWorker" in names and "SkiaGPUWorker" not in names, names
    # The server gets the environment the program was given.
    server = int((layout.root / "server-pid").read_text().split()[0])
    assert CPU_RENDERING not in environment(server)
    assert coquille_lines(shell) == []


def test_with_a_gpu_the_servers_page_is_painted_and_composited_through_gl(
        start, layout, xserver):
    plant(layout, remembered(start, layout, xserver), state="found",
          detail="Mesa Intel(R) UHD Graphics 620 (KBL GT2)")
    shell, pid, waiting = on_the_servers_page(start, layout, xserver)
    assert not waiting["in layers"]
    assert CPU_RENDERING not in waiting["environment"]
    wait_for(lambda: "SkiaGPUWorker" in threads(pid) and in_layers(pid), 30,
             "the server's page painted through GL")
    assert coquille_lines(shell) == []


def test_with_a_driver_that_fails_nothing_is_accelerated_and_the_shell_says_so(
        start, layout, xserver):
    detail = "the EGL display does not start (EGL_NOT_INITIALIZED)"
    plant(layout, remembered(start, layout, xserver), state="failing", detail=detail)
    shell, pid, waiting = on_the_servers_page(start, layout, xserver)
    assert not waiting["in layers"] and not in_layers(pid)
    assert CPU_RENDERING not in waiting["environment"]
    assert coquille_lines(shell) == [
        "[coquille] le pilote OpenGL ne fonctionne pas, les pages sont dessinées sans "
        "accélération : " + detail]


def test_a_driver_remembered_under_another_identity_is_asked_again(start, layout, xserver):
    memo = remembered(start, layout, xserver)
    plant(layout, memo, identity="renderD128 nouveau 0x10de 0x1287\n", state="failing",
          detail="the driver's probe ended by signal 11 (Segmentation fault)")
    shell = start()
    shell.wait_window()
    waiting_page.wait_until_painted(xserver)
    assert coquille_lines(shell) == []
    assert json.loads(memo_file(layout).read_text()) == memo


def test_with_no_gl_at_all_the_shell_says_so(start, layout, xserver):
    # glvnd, the GL library, finds no driver in a list that names none.
    layout.env["__EGL_VENDOR_LIBRARY_FILENAMES"] = str(layout.root / "none.json")
    shell = start()
    shell.wait_window()
    line = ("[coquille] aucun pilote OpenGL, les pages sont dessinées sans accélération : "
            "no EGL display (EGL_BAD_PARAMETER)")
    wait_for(lambda: line in coquille_lines(shell), 30, "the line on standard error")
    assert json.loads(memo_file(layout).read_text())["state"] == "absent"
    # This engine's web process cannot start without an EGL display at all,
    # so what follows are its crashes.
    assert coquille_lines(shell).count(line) == 1
