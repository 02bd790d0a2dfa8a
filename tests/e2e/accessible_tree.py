"""Prints, as JSON, what a screen reader gets from the program whose process
id is PID: its accessible tree on the accessibility bus of the session bus
in DBUS_SESSION_BUS_ADDRESS, each node with its role, name, description,
states, attributes, text and the language it is read in, actions and
children; null when the program is not on the bus.

    accessible_tree.py PID
"""

import json
import sys

import pyatspi
from gi.repository import GLib


def node_of(accessible, depth=0):
    """The node, or None when it cannot be read: a page's process that has
    ended may still be named among its window's children for a while."""
    try:
        return read_node(accessible, depth)
    except GLib.GError:
        return None


def read_node(accessible, depth):
    node = {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "states": sorted(pyatspi.stateToString(state)
                         for state in accessible.getState().getStates()),
        "attributes": dict(attribute.split(":", 1) for attribute in accessible.getAttributes()
                           if ":" in attribute),
    }
    interfaces = pyatspi.listInterfaces(accessible)
    if "Text" in interfaces:
        text = accessible.queryText()
        node["text"] = text.getText(0, text.characterCount)
        node["language"] = text.getDefaultAttributeSet().get("language")
    if "Action" in interfaces:
        action = accessible.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
    if depth < 40:
        children = (node_of(child, depth + 1) for child in accessible if child is not None)
        node["children"] = [child for child in children if child is not None]
    return node


def main(pid):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            print(json.dumps(node_of(application)))
            return 0
    print(json.dumps(None))
    return 0


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1])))
