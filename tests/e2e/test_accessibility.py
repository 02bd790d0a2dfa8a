"""What a screen reader gets from the program, read through AT-SPI on the
accessibility bus of a private session bus: the window's name, the waiting
page and the crash page, whose button the keyboard presses."""

import waiting_page
from desktop import wait_for
from screen_reader import document_of, nodes
from test_crash import (CRASH_PAGE, SERVER_PAGE, end_display, requests, shows,
                        start_on_the_server_page)


def texts(document):
    """(role, text, language) of the nodes that hold text."""
    return [(node["role"], node["text"], node["language"])
            for node in nodes(document) if node.get("text")]


def test_the_window_and_the_waiting_page_as_a_screen_reader_reads_them(bus, start, layout,
                                                                       xserver):
    shell = start()
    shell.wait_window()
    waiting_page.wait_until_painted(xserver)
    application = document_of(shell, layout, "TAVRO", "Préparation de la base locale…")
    (frame,) = application["children"]
    assert (frame["role"], frame["name"]) == ("frame", "TAVRO")
    (document,) = [node for node in nodes(frame) if node["role"] == "document web"]
    assert document["name"] == "TAVRO"
    # The mark, then the message, read in French; the bar is only a drawing.
    assert texts(document) == [("section", "TAVRO", "fr"),
                               ("paragraph", "Préparation de la base locale…", "fr")]


def test_the_crash_page_s_button_is_a_push_button_the_keyboard_presses(bus, start, layout,
                                                                       xserver):
    shell, window = start_on_the_server_page(start, layout, xserver)
    for count in (1, 2, 3):
        requests(layout, count)
        end_display(shell)
    wait_for(lambda: shows(xserver, window, CRASH_PAGE), 30, "the crash page")
    message = "L'affichage s'est arrêté plusieurs fois de suite."
    application = document_of(shell, layout, "TAVRO", message)
    (document,) = [node for node in nodes(application) if node["role"] == "document web"]
    (landmark,) = document["children"]
    assert landmark["attributes"]["xml-roles"] == "main"
    heading, paragraph, button = landmark["children"]
    assert (heading["role"], heading["text"], heading["attributes"]["level"]) == (
        "heading", "TAVRO", "1")
    assert (paragraph["role"], paragraph["text"]) == ("paragraph", message)
    assert (button["role"], button["name"], button["description"]) == (
        "push button", "Recharger la page", message)
    assert {"focusable", "focused"} <= set(button["states"]), button["states"]
    assert "press" in button["actions"] or "click" in button["actions"], button["actions"]
    assert {node["language"] for node in nodes(document) if node.get("text")} == {"fr"}

    # The button has the focus: Enter presses it, and the page comes back.
    xserver.run_tool("xdotool", "windowfocus", "--sync", str(window))
    xserver.run_tool("xdotool", "key", "--window", str(window), "Return")
    assert requests(layout, 4) == ["/"] * 4
    wait_for(lambda: shows(xserver, window, SERVER_PAGE), 30, "the server's page again")
    xserver.close(window)
    assert shell.wait_exit() == 0, shell.stderr()
