"""The program as a screen reader reads it: its accessible tree, read through
AT-SPI on the accessibility bus of the test's session bus (accessible_tree.py
in a process of its own)."""

import json
import subprocess
import sys
from pathlib import Path

from desktop import wait_for

HERE = Path(__file__).resolve().parent


def tree(shell, layout):
    """The program's accessible tree, as accessible_tree.py prints it."""
    walk = subprocess.run([sys.executable, str(HERE / "accessible_tree.py"),
                           str(shell.process.pid)], env=layout.env, capture_output=True,
                          text=True, timeout=60, check=True)
    return json.loads(walk.stdout)


def nodes(node):
    """The node and every node below it, depth first."""
    yield node
    for child in node.get("children", []):
        yield from nodes(child)


def document_of(shell, layout, title, holding):
    """The program's tree, once its page's document is the one titled so and
    holds the text."""
    def loaded():
        found = tree(shell, layout)
        documents = [node for node in nodes(found or {}) if node.get("role") == "document web"]
        if documents and documents[0]["name"] == title and any(
                node.get("text") == holding for node in nodes(documents[0])):
            return found
        return None
    return wait_for(loaded, 30, f"the document {title!r} on the accessibility bus")
