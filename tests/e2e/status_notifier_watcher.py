"""A status-notifier watcher (org.kde.StatusNotifierWatcher) on the bus at
ADDRESS, as a desktop's panel runs one: items register with it, and it says
whether a host shows them ("host") or not ("no-host"). Each registration is
noted in NOTES as one JSON line: the service the item gave, and its sender.

    status_notifier_watcher.py ADDRESS NOTES host|no-host
"""

import json
import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""


def main(address, notes, host):
    items = []
    connection = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def on_call(connection, sender, path, interface, method, arguments, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = arguments.unpack()
            # An item that gives an object path is at that path of its sender.
            item = sender + service if service.startswith("/") else service
            items.append(item)
            with open(notes, "a") as f:
                f.write(json.dumps({"service": service, "sender": sender}) + "\n")
            connection.emit_signal(None, "/StatusNotifierWatcher",
                                   "org.kde.StatusNotifierWatcher",
                                   "StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
        invocation.return_value(None)

    def on_property(connection, sender, path, interface, name):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", host),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[name]

    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/StatusNotifierWatcher", info, on_call, on_property, None)
    # Asked for once the object is there, so that whoever sees the name can call it.
    connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "RequestName", GLib.Variant("(su)", ("org.kde.StatusNotifierWatcher", 4)),
                         None, Gio.DBusCallFlags.NONE, 10000, None)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3] == "host")
