"""Tray icons as status-notifier items, on a private session bus where the
test runs the watcher a desktop's panel would: the item registers, a host
reads its properties and its menu's layout, and the user's clicks and
choices reach the page."""

import json

import pytest
from gi.repository import GLib

from desktop import wait_for
from test_families import ok, run_page

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def layout_of(bus, owner, menu):
    """The menu's items, as (id, properties, children) each."""
    _, (_, _, children) = bus.call(owner, menu, MENU, "GetLayout",
                                   GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    return children


def labels(items):
    return [(properties.get("label") or properties.get("type"),
             labels(children) if children else None) for _, properties, children in items]


def choose(bus, owner, menu, item):
    bus.call(owner, menu, MENU, "Event",
             GLib.Variant("(isvu)", (item, "clicked", GLib.Variant("i", 0), 0)))


def report(layout, name):
    path = layout.root / f"report-{name}"
    return json.loads(path.read_text()) if path.exists() else None


TRAY_PAGE = """
    const {Menu, MenuItem, CheckMenuItem, PredefinedMenuItem, Submenu} = hote.menu;
    const {TrayIcon} = hote.tray;
    const tell = (name, value) =>
        fetch(`/report/${name}`, {method: "POST", body: JSON.stringify(value)});
    const menu = await Menu.new({items: [
        await MenuItem.new({id: "ouvrir", text: "Ouvrir_le poste",
                            action: (chosen) => tell("chosen", chosen)}),
        await CheckMenuItem.new({id: "auto", text: "Auto", checked: true,
                                 action: async () => tell("auto",
                                     await (await menu.get("auto")).isChecked())}),
        await PredefinedMenuItem.new({item: "Separator"}),
        await Submenu.new({text: "Plus", items: [
            await MenuItem.new({id: "aide", text: "Aide", enabled: false})]}),
    ]});
    // Red, half-transparent green, blue, and a clear white.
    const icon = await hote.image.Image.new(
        new Uint8Array([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0]), 2, 2);
    // A left click hides the icon with a new tooltip, a right click removes it.
    const heard = [];
    let tray = null;
    const action = async (event) => {
        heard.push(event);
        if (event.button === "Left") {
            await tray.setTooltip("Au revoir");
            await tray.setVisible(false);
        } else {
            await tray.close();
        }
        await tell("clicks", heard);
    };
    tray = await TrayIcon.new({id: "horloge", title: "Horloge", tooltip: "Bonjour", icon, menu,
                               showMenuOnLeftClick: false, action});
    await attempt("made", () => tray.id);
"""


def test_a_tray_icon_registers_as_a_status_notifier_item_and_hears_its_host(
        start, layout, bus, watcher):
    running = watcher()
    _, _, answers = run_page(start, layout, "tray", TRAY_PAGE)
    assert answers == {"made": ok("horloge")}
    (registration,) = wait_for(running.registrations, 20, "the item to register")
    path, owner = registration["service"], registration["sender"]
    assert path.startswith("/StatusNotifierItem/") and owner.startswith(":")

    item = bus.properties(owner, path, ITEM)
    menu = item.pop("Menu")
    pixels = bytes(item["IconPixmap"][0][2])
    assert item == {
        "Category": "ApplicationStatus", "Id": "horloge", "Title": "Horloge", "Status": "Active",
        "WindowId": 0, "IconThemePath": "", "IconName": "",
        "IconPixmap": [(2, 2, item["IconPixmap"][0][2])],
        "OverlayIconName": "", "OverlayIconPixmap": [], "AttentionIconName": "",
        "AttentionIconPixmap": [], "AttentionMovieName": "",
        "ToolTip": ("", [], "Bonjour", ""), "ItemIsMenu": False,
    }
    # ARGB, a pixel a 32-bit value in network byte order.
    assert pixels == bytes([255, 255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0, 255, 255, 255])

    items = layout_of(bus, owner, menu)
    assert labels(items) == [("Ouvrir__le poste", None), ("Auto", None), ("separator", None),
                             ("Plus", [("Aide", None)])]
    ouvrir, auto, _, plus = items
    assert (auto[1]["toggle-type"], auto[1]["toggle-state"]) == ("checkmark", 1)
    assert plus[1]["children-display"] == "submenu"
    assert plus[2][0][1]["enabled"] is False

    choose(bus, owner, menu, ouvrir[0])
    assert wait_for(lambda: report(layout, "chosen"), 20, "the item's action") == {"id": "ouvrir"}
    choose(bus, owner, menu, auto[0])
    wait_for(lambda: report(layout, "auto") is False, 20, "the check item to toggle")
    wait_for(lambda: layout_of(bus, owner, menu)[1][1]["toggle-state"] == 0, 20,
             "the exported menu to show the toggle")

    bus.call(owner, path, ITEM, "Activate", GLib.Variant("(ii)", (10, 10)))
    left = {"type": "Click", "id": "horloge", "button": "Left"}
    wait_for(lambda: report(layout, "clicks") == [left], 20, "the page to hear the left click")
    item = bus.properties(owner, path, ITEM)
    assert (item["Status"], item["ToolTip"][2]) == ("Passive", "Au revoir")

    bus.call(owner, path, ITEM, "ContextMenu", GLib.Variant("(ii)", (10, 10)))
    right = {"type": "Click", "id": "horloge", "button": "Right"}
    wait_for(lambda: report(layout, "clicks") == [left, right], 20,
             "the page to hear the right click")
    # Removed, the item and its menu are no longer on the bus.
    with pytest.raises(GLib.Error):
        bus.properties(owner, path, ITEM)
    with pytest.raises(GLib.Error):
        layout_of(bus, owner, menu)


@pytest.mark.parametrize("watching, cause", [
    (None, "no status-notifier watcher on the session bus"),
    ("no host", "the status-notifier watcher has no host"),
])
def test_without_a_host_or_a_system_tray_a_tray_icon_is_refused(
        start, layout, bus, watcher, watching, cause):
    if watching:
        watcher(with_host=False)
    _, _, answers = run_page(start, layout, "tray", """
    await attempt("new", () => hote.tray.TrayIcon.new({tooltip: "TAVRO"}));
""")
    assert answers == {"new": {"error": f"the desktop has no notification area ({cause}; "
                                        "nothing owns _NET_SYSTEM_TRAY_S0)"}}
